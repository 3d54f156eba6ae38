#include "cell_store.h"

#include <algorithm>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void prefaultRange(void* begin, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(begin) + page - 1) & ~(page - 1);
    const uintptr_t last = (uintptr_t(begin) + bytes) & ~(page - 1);
    // Small ranges are not worth a call; a kernel without the advice refuses it, harmlessly.
    if (last > first && last - first >= (uintptr_t(1) << 20))
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

bool CellStore::setCell(int record, int column, std::string_view utf8)
{
    Column& c = m_columns[size_t(column)];
    Span span;
    if (!utf8.empty()) {
        const size_t start = c.bytes.size();
        if (start + utf8.size() > std::numeric_limits<uint32_t>::max())
            return false;
        std::memcpy(c.bytes.grow(utf8.size()), utf8.data(), utf8.size());
        span = {uint32_t(start), uint32_t(utf8.size())};
    }
    if (!c.edited)
        c.edited = std::make_unique<std::unordered_map<uint32_t, Span>>();
    (*c.edited)[uint32_t(record)] = span;
    return true;
}

size_t CellStore::memoryBytes() const
{
    size_t total = 0;
    for (const Column& c : m_columns)
        total += c.bytes.size() + c.starts.memoryBytes();
    return total;
}

void CellStore::Offsets::widen()
{
    m_starts.reserve(m_size + m_size / 2 + 64);
    for (size_t i = 0; i < m_size; ++i)
        m_starts.push_back((*this)[i]);
    m_blocks = PodArray<Block>();
    m_size = 0;
    m_wide = true;
}

void CellStore::Offsets::reserve(size_t count)
{
    if (m_wide)
        m_starts.reserve(count);
    else
        m_blocks.reserve((count >> kBlockBits) + 1);
}

void CellStore::Offsets::shrinkToFit()
{
    m_blocks.shrinkToFit();
    m_starts.shrinkToFit();
}

void CellStoreBuilder::addColumns(int count)
{
    while (int(m_store.m_columns.size()) < count) {
        // The new column was empty in every record so far.
        CellStore::Column column;
        column.starts.reserve(size_t(m_store.m_records) + 1);
        for (size_t i = 0; i <= size_t(m_store.m_records); ++i)
            column.starts.push_back(0);
        m_store.m_columns.push_back(std::move(column));
    }
}

void CellStoreBuilder::reserveFor(double factor)
{
    for (CellStore::Column& c : m_store.m_columns) {
        c.bytes.reserve(size_t(double(c.bytes.size()) * factor) + 4096);
        c.starts.reserve(size_t(double(c.starts.size()) * factor) + 256);
        c.bytes.prefault();
        c.starts.prefault();
    }
}

CellStore CellStoreBuilder::finish()
{
    for (CellStore::Column& c : m_store.m_columns) {
        c.bytes.shrinkToFit();
        c.starts.shrinkToFit();
    }
    CellStore done = std::move(m_store);
    m_store = CellStore();
    return done;
}
