// A DLL made of the libraries, whose one export uses TLS.
#include "portable/net/kel-socket.h"

extern "C" __declspec(dllexport) bool FetchGreeting(int port) {
    CKelSocket socket;
    CKelStringA answer;
    KelResult code = KelResult::Ok;
    CKelString text;
    return socket.Connect("localhost", port, true, code, text) &&
           socket.Write("GET /hello.txt HTTP/1.0\r\nHost: localhost\r\n\r\n", code, text) && socket.Flush(code, text) &&
           socket.ReceiveTail(answer, code, text) && answer.GetView().ends_with("hello\n");
}
