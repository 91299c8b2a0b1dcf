// The compressor's way out: packs bits into a buffer, hands full buffers on, and remembers what went wrong.
#pragma once

#include <cstdint>
#include <span>

// What the compressor reads and writes through.
class CKelDeflateIo {
public:
    // Returns the number of bytes read, which may be fewer than there is room for; 0 ends the input.
    virtual uint32_t ReadInput(std::span<uint8_t> room) = 0;
    [[nodiscard]] virtual bool WriteOutput(std::span<const uint8_t> bytes) = 0;

protected:
    ~CKelDeflateIo() = default;
};

class CKelDeflateOutput {
public:
    CKelDeflateOutput() = default;
    // `buffer` holds two bytes at least.
    CKelDeflateOutput(CKelDeflateIo& io, std::span<uint8_t> buffer) : m_io(&io), m_buffer(buffer) {}

    // At most 16 bits, the least significant first.
    void PutBits(uint32_t value, int count) {
        m_bits |= value << m_bitCount;
        m_bitCount += count;
        if (m_bitCount > 16)
            PutBytes(2);
    }

    // Pads to a whole byte and hands over all that is buffered.
    void Flush() {
        PutBytes((m_bitCount + 7) / 8);
        m_bitCount = 0;
        HandOver();
    }

    // After a flush only. The bytes bypass the buffer.
    void PassThrough(std::span<const uint8_t> bytes) {
        m_writeFailed = m_writeFailed || (!bytes.empty() && !m_io->WriteOutput(bytes));
        m_handedOver += bytes.size();
    }

    uint64_t GetBitsSent() const { return (m_handedOver + m_fill) * 8 + m_bitCount; }
    bool HasWriteFailed() const { return m_writeFailed; }

    // A failed internal check does not stop the work, but makes its result worthless.
    void Check(bool condition, const char* diagnostic) {
        if (!condition) [[unlikely]]
            m_diagnostic = diagnostic;
    }
    // The last check that failed, or null.
    const char* GetDiagnostic() const { return m_diagnostic; }

private:
    void PutBytes(int count) {
        if (m_buffer.size() - m_fill < 2)
            HandOver();
        uint8_t* const next = m_buffer.data() + m_fill;
        const uint32_t bits = m_bits;
        m_fill += count;
        m_bits >>= 8 * count;
        m_bitCount -= 8 * count;
        next[0] = static_cast<uint8_t>(bits);
        next[1] = static_cast<uint8_t>(bits >> 8);
    }

    void HandOver() {
        PassThrough(m_buffer.first(m_fill));
        m_fill = 0;
    }

    CKelDeflateIo* m_io = nullptr;
    std::span<uint8_t> m_buffer;
    size_t m_fill = 0;
    uint32_t m_bits = 0;
    int m_bitCount = 0;
    uint64_t m_handedOver = 0;
    bool m_writeFailed = false;
    const char* m_diagnostic = nullptr;
};
