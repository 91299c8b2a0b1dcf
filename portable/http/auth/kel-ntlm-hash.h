// The password hashes and the challenge response of NTLM version 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "portable/text/kel-string.h"

using KelNtlmBlock = std::array<uint8_t, 8>;  // a DES key, or the server's challenge
using KelNtlmHash = std::array<uint8_t, 16>;
using KelNtlmResponse = std::array<uint8_t, 24>;

// Spreads 56 bits over the key's high bits, and gives each byte odd parity.
void KelNtlmMakeDesKey(std::span<const uint8_t, 7> bits, KelNtlmBlock& key);

// False for a password of more than 14 characters, which has no such hash.
[[nodiscard]] bool KelNtlmLmHash(const CKelString& password, KelNtlmHash& hash);
// False for a password of more than 1024 units.
[[nodiscard]] bool KelNtlmNtHash(const CKelString& password, KelNtlmHash& hash);

// Always true.
bool KelNtlmDesResponse(const KelNtlmHash& hash, const KelNtlmBlock& challenge, KelNtlmResponse& response);
