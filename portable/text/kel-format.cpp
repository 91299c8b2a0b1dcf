// The printf-style formatting core.
#include "portable/text/kel-format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <type_traits>

namespace {

// What measuring counts for a number, at the least.
constexpr int kReserveInt32 = 65;
constexpr int kReserveInt64 = 129;
constexpr int kReservePointer = 32;
constexpr int kReserveDouble = 318;  // besides the precision
constexpr int kLongestSignOrPrefix = 2;

constexpr int kLongestNumberDirective = 1022;
// No double has more significant digits, so a higher precision changes nothing where trailing zeros are dropped.
constexpr int kMostSignificantDigits = 767;
constexpr int kNoPrecision = -1;

enum Flag { kLeft = 1, kZero = 2, kPlus = 4, kBlank = 8, kAlternate = 16, kStar = 32 };
constexpr char kFlagCharacters[] = "-0+ #";  // in the order of their bits

enum class TextWidth { Unstated, Narrow, Wide };

struct Directive {
    int flags = 0;
    int width = 0;
    int precision = kNoPrecision;
    bool starPrecision = false;
    bool is64Bit = false;
    TextWidth textWidth = TextWidth::Unstated;
    char conversion = 0;
    int length = 0;  // in the format
};

enum class Step { Done, Cut, Error };

int FlagOf(int c) {
    switch (c) {
    case '-':
        return kLeft;
    case '0':
        return kZero;
    case '+':
        return kPlus;
    case ' ':
        return kBlank;
    case '#':
        return kAlternate;
    case '*':
        return kStar;
    default:
        return 0;
    }
}

template <class To, class From>
To SameValue(From c) {
    return static_cast<To>(static_cast<std::make_unsigned_t<From>>(c));
}

// Returns the length, or -1 when the number and a terminator do not fit. The print with "_s" would call the
// invalid-parameter hook for that, and Wine's wide print overruns its own heap on a long field: so the number is
// printed as bytes and widened where it lies.
template <class Char, class Number>
int RuntimePrint(Char* output, int room, const char* format, int width, int precision, Number value) {
    char* bytes = reinterpret_cast<char*>(output);
    const int length = _snprintf(bytes, room, format, width, precision, value);
    if (length < 0 || length >= room)
        return -1;
    for (int i = length - 1; i >= 0; --i)
        output[i] = SameValue<Char>(bytes[i]);
    return length;
}

// Walks one format. It always measures, and also writes when it has an output.
template <class Char>
class Formatter {
public:
    Formatter(Char* output, int size, const Char* format, va_list args)
        : m_output(output), m_size(size), m_next(format) {
        va_copy(m_args, args);
    }
    ~Formatter() { va_end(m_args); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    detail::KelFormatOutcome Run() {
        Step step = Step::Done;
        while (*m_next && step == Step::Done)
            step = *m_next == '%' ? PutDirective() : PutLiteral();
        if (m_output)
            m_output[m_count] = 0;
        if (step == Step::Error)
            return {-1, -1};
        return {step == Step::Cut ? m_size : m_count, m_measured < INT_MAX ? static_cast<int>(m_measured) : -1};
    }

private:
    int RoomLeft() const { return m_size - 1 - m_count; }

    template <class From>
    Step Put(const From* text, int length) {
        if (!m_output)
            return Step::Done;
        const int fitting = std::min(length, RoomLeft());
        std::transform(text, text + fitting, m_output + m_count, SameValue<Char, From>);
        m_count += fitting;
        return fitting == length ? Step::Done : Step::Cut;
    }

    Step Pad(Char c, int length) {
        if (!m_output || length <= 0)
            return Step::Done;
        const int fitting = std::min(length, RoomLeft());
        std::fill_n(m_output + m_count, fitting, c);
        m_count += fitting;
        return fitting == length ? Step::Done : Step::Cut;
    }

    // The first character is taken whatever it is.
    Step PutLiteral() {
        const Char* start = m_next++;
        while (*m_next && *m_next != '%')
            ++m_next;
        m_measured += m_next - start;
        return Put(start, m_next - start);
    }

    Step PutDirective() {
        const Char* start = m_next++;
        if (!*m_next)
            return Step::Done;
        if (*m_next == '%')
            return PutLiteral();

        Directive directive;
        ReadFlagsAndWidth(directive);
        if (!ReadPrecision(directive))
            return Step::Error;
        while (ReadSizePrefix(directive)) {
        }
        if (*m_next < 'A' || *m_next > 'z')
            return Step::Error;
        directive.conversion = static_cast<char>(*m_next++);
        directive.length = m_next - start;
        return PutArgument(directive);
    }

    int ReadNumber() {
        int64_t value = 0;
        for (; *m_next >= '0' && *m_next <= '9'; ++m_next)
            value = std::min<int64_t>(value * 10 + (*m_next - '0'), INT_MAX);
        return static_cast<int>(value);
    }

    void ReadFlagsAndWidth(Directive& directive) {
        for (int flag; (flag = FlagOf(*m_next)) != 0; ++m_next) {
            directive.flags |= flag;
            if (flag == kStar)
                TakeWidthArgument(directive);
        }
        if (!(directive.flags & kStar))
            directive.width = ReadNumber();
    }

    void TakeWidthArgument(Directive& directive) {
        directive.width = va_arg(m_args, int);
        if (directive.width < 0) {
            directive.flags |= kLeft;
            directive.width = -std::max(directive.width, -INT_MAX);
        }
    }

    bool ReadPrecision(Directive& directive) {
        if (!Skip("."))
            return true;
        directive.starPrecision = Skip("*");
        directive.precision = directive.starPrecision ? va_arg(m_args, int) : ReadNumber();
        return directive.precision >= 0;
    }

    bool ReadSizePrefix(Directive& directive) {
        if (Skip("I64") || Skip("ll"))
            directive.is64Bit = true;
        else if (Skip("h"))
            directive.textWidth = TextWidth::Narrow;
        else if (Skip("l") || Skip("w"))
            directive.textWidth = TextWidth::Wide;
        else
            return Skip("I32") || Skip("F") || Skip("L") || Skip("N");
        return true;
    }

    template <int kSize>
    bool Skip(const char (&word)[kSize]) {
        for (int i = 0; i < kSize - 1; ++i) {
            if (m_next[i] != word[i])
                return false;
        }
        m_next += kSize - 1;
        return true;
    }

    Step PutArgument(const Directive& directive) {
        switch (directive.conversion) {
        case 'c':
        case 'C':
            return IsWide(directive) ? PutCharacter<wchar_t>(directive) : PutCharacter<char>(directive);
        case 's':
        case 'S':
            return IsWide(directive) ? PutString<wchar_t>(directive) : PutString<char>(directive);
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            return directive.is64Bit ? PutNumber<int64_t>(directive, kReserveInt64)
                                     : PutNumber<int32_t>(directive, kReserveInt32);
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            return PutNumber<double>(directive, int64_t{std::max(directive.precision, 0)} + kReserveDouble);
        case 'p':
            return PutNumber<void*>(directive, kReservePointer);
        default:
            return Step::Error;
        }
    }

    static bool IsWide(const Directive& directive) {
        if (directive.textWidth != TextWidth::Unstated)
            return directive.textWidth == TextWidth::Wide;
        const bool otherWidth = directive.conversion == 'C' || directive.conversion == 'S';
        return std::is_same_v<Char, wchar_t> != otherWidth;
    }

    template <class From>
    Step PutCharacter(const Directive& directive) {
        const From c = static_cast<From>(va_arg(m_args, int));
        return PutField(directive, &c, 1);
    }

    template <class From>
    Step PutString(const Directive& directive) {
        const From* text = va_arg(m_args, const From*);
        return text ? PutTerminated(directive, text) : PutTerminated(directive, "(null)");
    }

    template <class From>
    Step PutTerminated(const Directive& directive, const From* text) {
        const int limit = directive.precision == kNoPrecision ? INT_MAX : directive.precision;
        int length = 0;
        while (length < limit && text[length])
            ++length;
        return PutField(directive, text, length);
    }

    template <class From>
    Step PutField(const Directive& directive, const From* text, int length) {
        const bool capped = directive.precision != kNoPrecision && directive.precision < directive.width;
        const int padding = std::max((capped ? directive.precision : directive.width) - length, 0);
        m_measured += length + padding;
        if (directive.flags & kLeft)
            return Put(text, length) == Step::Done ? Pad(' ', padding) : Step::Cut;
        return Pad(directive.flags & kZero ? '0' : ' ', padding) == Step::Done ? Put(text, length) : Step::Cut;
    }

    template <class Number>
    Step PutNumber(const Directive& directive, int64_t reserve) {
        if ((directive.flags & kStar) || directive.starPrecision || directive.length > kLongestNumberDirective)
            return Step::Error;
        const Number value = va_arg(m_args, Number);
        const int64_t precision = std::max(directive.precision, 0);
        m_measured += std::max(precision + std::max(directive.width, kLongestSignOrPrefix), reserve);
        if (!m_output)
            return Step::Done;
        if constexpr (std::is_integral_v<Number>) {
            if (IsPlain(directive))
                return PutPlainInteger(directive, value);
        }
        return PutThroughRuntime(directive, value);
    }

    // Nearly every number of the product is such a one, and the runtime library is many times slower.
    static bool IsPlain(const Directive& directive) {
        return !(directive.flags & ~kZero) && directive.precision == kNoPrecision &&
               directive.textWidth != TextWidth::Narrow && directive.conversion != 'o' && directive.conversion != 'X';
    }

    template <class Int>
    Step PutPlainInteger(const Directive& directive, Int value) {
        using Unsigned = std::make_unsigned_t<Int>;
        const bool negative = value < 0 && (directive.conversion == 'd' || directive.conversion == 'i');
        const Unsigned magnitude = negative ? 0 - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
        char digits[sizeof "18446744073709551615"];
        const int count =
            std::to_chars(digits, std::end(digits), magnitude, directive.conversion == 'x' ? 16 : 10).ptr - digits;
        if (std::max(directive.width, count + negative) > RoomLeft())
            return Step::Error;

        const int padding = directive.width - count - negative;
        Pad(' ', directive.flags & kZero ? 0 : padding);
        Pad('-', negative);
        Pad('0', directive.flags & kZero ? padding : 0);
        return Put(digits, count);
    }

    template <class Number>
    Step PutThroughRuntime(const Directive& directive, Number value) {
        const bool dropsZeros =
            (directive.conversion == 'g' || directive.conversion == 'G') && !(directive.flags & kAlternate);
        const int precision = dropsZeros ? std::min(directive.precision, kMostSignificantDigits) : directive.precision;
        // The runtime library would walk the whole of a huge field, and its own count could overflow.
        if (directive.width > RoomLeft() || (!dropsZeros && precision > RoomLeft()))
            return Step::Error;

        char format[sizeof "%-0+ #*.*I64d"];
        SpellDirective(directive, std::is_integral_v<Number>, format);
        const int length = RuntimePrint(m_output + m_count, RoomLeft() + 1, format, directive.width, precision, value);
        if (length < 0)
            return Step::Error;
        m_count += length;
        return Step::Done;
    }

    // Only prefixes on which all runtime libraries agree are passed on, so the argument is read as it was taken.
    static void SpellDirective(const Directive& directive, bool isInteger, char* format) {
        *format++ = '%';
        for (int bit = 0; kFlagCharacters[bit]; ++bit) {
            if (directive.flags & (1 << bit))
                *format++ = kFlagCharacters[bit];
        }
        format = std::copy_n("*.*", 3, format);
        if (isInteger && directive.is64Bit)
            format = std::copy_n("I64", 3, format);
        else if (isInteger && directive.textWidth == TextWidth::Narrow)
            *format++ = 'h';
        *format++ = directive.conversion;
        *format = 0;
    }

    Char* const m_output;
    const int m_size;
    const Char* m_next;
    va_list m_args;
    int m_count = 0;
    int64_t m_measured = 0;
};

template <class Char>
int FormatOrMeasure(Char* output, int size, const Char* format, va_list args) {
    if (!format || (output && size < 1))
        return -1;
    const detail::KelFormatOutcome outcome = detail::KelFormatAndMeasure(output, size, format, args);
    return output ? outcome.written : outcome.measured;
}

}  // namespace

template <class Char>
detail::KelFormatOutcome detail::KelFormatAndMeasure(Char* output, int size, const Char* format, va_list args) {
    return Formatter<Char>(output, size, format, args).Run();
}

template detail::KelFormatOutcome detail::KelFormatAndMeasure(wchar_t*, int, const wchar_t*, va_list);
template detail::KelFormatOutcome detail::KelFormatAndMeasure(char*, int, const char*, va_list);

int KelVFormat(void* output, int size, bool wide, const void* format, va_list args) {
    if (wide)
        return FormatOrMeasure(static_cast<wchar_t*>(output), size, static_cast<const wchar_t*>(format), args);
    return FormatOrMeasure(static_cast<char*>(output), size, static_cast<const char*>(format), args);
}

int KelVSPrintfW(wchar_t* buffer, int size, const wchar_t* format, va_list args) {
    return size < 0 ? -1 : KelVFormat(buffer, std::max(size, 1), true, format, args);
}

int KelVSPrintfA(char* buffer, int size, const char* format, va_list args) {
    return size < 0 ? -1 : KelVFormat(buffer, std::max(size, 1), false, format, args);
}

int KelSPrintfW(wchar_t* buffer, int size, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = KelVSPrintfW(buffer, size, format, args);
    va_end(args);
    return result;
}

int KelSPrintfA(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = KelVSPrintfA(buffer, size, format, args);
    va_end(args);
    return result;
}

int KelVCountW(const wchar_t* format, va_list args) {
    return KelVFormat(nullptr, 0, true, format, args);
}

int KelVCountA(const char* format, va_list args) {
    return KelVFormat(nullptr, 0, false, format, args);
}
