// The first program of a Wine session, which stays until its end. Wine's services and its desktop inherit the pipes of
// the program that needs them first, and whoever reads those pipes would wait for them.
#include <windows.h>

#include <stdio.h>

int main(void) {
    GetDesktopWindow();
    puts("ready");
    fflush(stdout);
    Sleep(INFINITE);
}
