#include "sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

namespace platform {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {
bool succeeded(NTSTATUS status)
{
    return status >= 0;
}
} // namespace

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    // The hash object's memory is left to CNG (pbHashObject null, Windows 7 and later).
    if (!succeeded(BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        throw std::runtime_error("SHA-256 is not available");
    if (!succeeded(BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0))) {
        BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::~Sha256()
{
    BCryptDestroyHash(m_state->hash);
    BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

void Sha256::addData(QByteArrayView bytes)
{
    // BCryptHashData takes a ULONG count: large inputs go in pieces of at most 1 GB.
    constexpr qsizetype kPiece = qsizetype(1) << 30;
    for (qsizetype from = 0; from < bytes.size(); from += kPiece) {
        const qsizetype length = std::min(kPiece, bytes.size() - from);
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + from));
        if (!succeeded(BCryptHashData(m_state->hash, data, ULONG(length), 0)))
            throw std::runtime_error("SHA-256 could not hash the data");
    }
}

QByteArray Sha256::result()
{
    QByteArray digest(32, Qt::Uninitialized);
    if (!succeeded(BCryptFinishHash(m_state->hash, reinterpret_cast<PUCHAR>(digest.data()), ULONG(digest.size()), 0)))
        throw std::runtime_error("SHA-256 could not be completed");
    return digest;
}

} // namespace platform
