#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace platform {

// SHA-256 by the system's own implementation (OpenSSL's libcrypto on Unix, CNG on Windows), which
// uses the processor's SHA instructions where it has them: a million-row script is some 60 MB, and
// Qt's portable SHA-256 takes ten times as long over it.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The digest of everything added (32 bytes); the hasher is spent afterwards.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
