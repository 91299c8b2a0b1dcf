// NTLM's use of DES and MD4.
#include "portable/http/auth/kel-ntlm-hash.h"

// Only the low-level functions work without OpenSSL's legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/md4.h>

#include <algorithm>

namespace {

constexpr size_t kKeyBytes = 7;
constexpr size_t kBlockBytes = sizeof(KelNtlmBlock);
constexpr int kLongestLmPassword = 14;
constexpr int kLongestNtPassword = 1024;
constexpr KelNtlmBlock kLmPlainText = {'K', 'G', 'S', '!', '@', '#', '$', '%'};

DES_cblock* AsDesBlock(uint8_t* bytes) {
    return reinterpret_cast<DES_cblock*>(bytes);
}

// Each block of `output` is `plain` under the next seven bytes of `secret`, which is padded with zeros.
void EncryptUnderEachKey(std::span<const uint8_t> secret, KelNtlmBlock plain, std::span<uint8_t> output) {
    for (; !output.empty(); output = output.subspan(kBlockBytes)) {
        std::array<uint8_t, kKeyBytes> bits = {};
        const size_t taken = std::min(secret.size(), kKeyBytes);
        std::ranges::copy(secret.first(taken), bits.begin());
        secret = secret.subspan(taken);

        KelNtlmBlock key;
        KelNtlmMakeDesKey(bits, key);
        // Unchecked, because a short password gives the weak key of all zeros.
        DES_key_schedule schedule;
        DES_set_key_unchecked(AsDesBlock(key.data()), &schedule);
        DES_ecb_encrypt(AsDesBlock(plain.data()), AsDesBlock(output.data()), &schedule, DES_ENCRYPT);
    }
}

}  // namespace

void KelNtlmMakeDesKey(std::span<const uint8_t, 7> bits, KelNtlmBlock& key) {
    for (size_t index = 0; index < key.size(); ++index) {
        const unsigned high = index > 0 ? bits[index - 1] : 0;
        const unsigned low = index < bits.size() ? bits[index] : 0;
        key[index] = static_cast<uint8_t>((high << 8 | low) >> index);
    }
    DES_set_odd_parity(AsDesBlock(key.data()));
}

bool KelNtlmLmHash(const CKelString& password, KelNtlmHash& hash) {
    if (password.GetLength() > kLongestLmPassword)
        return false;
    CKelStringA upper(password);
    upper.MakeUpper();
    EncryptUnderEachKey({reinterpret_cast<const uint8_t*>(upper.GetString()), upper.GetView().size()}, kLmPlainText,
                        hash);
    return true;
}

bool KelNtlmNtHash(const CKelString& password, KelNtlmHash& hash) {
    return password.GetLength() <= kLongestNtPassword && MD4(reinterpret_cast<const uint8_t*>(password.GetString()),
                                                             password.GetLength() * sizeof(wchar_t), hash.data());
}

bool KelNtlmDesResponse(const KelNtlmHash& hash, const KelNtlmBlock& challenge, KelNtlmResponse& response) {
    EncryptUnderEachKey(hash, challenge, response);
    return true;
}
