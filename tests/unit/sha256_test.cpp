#include "sha256.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Bytes that differ at every position, so a piece fed twice or skipped changes the digest.
QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Lengths around SHA-256's 64-byte block and its 55/56-byte padding limit, and a few megabytes, each
// fed whole and in uneven pieces (1, 7, 64, 1000, 65,537 bytes in turn, empty pieces between them).
TEST(PlatformSha256, EqualsQtsDigestForEveryLengthAndPiecing)
{
    const qsizetype lengths[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, 3 * 1024 * 1024 + 17};
    const qsizetype pieces[] = {1, 7, 0, 64, 1000, 65537};
    for (const qsizetype length : lengths) {
        const QByteArray data = patterned(length);
        const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Sha256);

        platform::Sha256 whole;
        whole.addData(data);
        EXPECT_EQ(whole.result().toHex(), expected.toHex()) << "whole, length " << length;

        platform::Sha256 pieced;
        qsizetype from = 0;
        for (size_t p = 0; from < length; p = (p + 1) % std::size(pieces)) {
            const qsizetype n = std::min(pieces[p], length - from);
            pieced.addData(QByteArrayView(data).sliced(from, n));
            from += n;
        }
        EXPECT_EQ(pieced.result().toHex(), expected.toHex()) << "in pieces, length " << length;
    }
}

TEST(PlatformSha256, KnownDigests)
{
    platform::Sha256 empty;
    EXPECT_EQ(empty.result().toHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    platform::Sha256 abc;
    abc.addData("abc");
    EXPECT_EQ(abc.result().toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
