#pragma once

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// The prefetch hints below must be inlined into their callers: GCC 12 otherwise judges the small
// functions that hold them to have no effect and drops the calls, hints and all.
#if defined(__GNUC__) || defined(__clang__)
#define VELMARO_INLINE [[gnu::always_inline]] inline
#else
#define VELMARO_INLINE inline
#endif

// Asks for a line that is about to be written: the load writes many columns' arenas and offsets at
// once, more streams than the hardware follows, into freshly mapped pages.
VELMARO_INLINE void prefetchForWrite(const void* at)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at, 1);
#else
    (void)at;
#endif
}

// A growable array of plain values on malloc/realloc: large arrays then grow by remapping pages
// instead of copying, so the load never holds a column twice.
template <typename T> class PodArray final {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodArray() = default;
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;
    PodArray(PodArray&& other) noexcept { swap(other); }
    PodArray& operator=(PodArray&& other) noexcept
    {
        PodArray(std::move(other)).swap(*this);
        return *this;
    }
    ~PodArray() { std::free(m_data); }
    void swap(PodArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        void* grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = capacity;
    }
    // Room for `more` values at the end; returns where they go.
    T* grow(size_t more)
    {
        if (m_size + more > m_capacity)
            reserve(std::max(m_size + more, m_capacity + m_capacity / 2 + 64));
        T* at = m_data + m_size;
        m_size += more;
        return at;
    }
    void push_back(const T& value) { *grow(1) = value; }
    // Asks the system to map the reserved room at once: one call instead of a page fault for every
    // 4 KB as the room fills. Only a hint; nothing changes where it is not available.
    void prefault() const;
    void resize(size_t size)
    {
        if (size > m_size)
            grow(size - m_size);
        else
            m_size = size;
    }
    void shrinkToFit()
    {
        if (m_size == m_capacity)
            return;
        if (m_size == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        if (void* shrunk = std::realloc(m_data, m_size * sizeof(T))) {
            m_data = static_cast<T*>(shrunk);
            m_capacity = m_size;
        }
    }

private:
    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

void prefaultRange(void* begin, size_t bytes);

template <typename T> void PodArray<T>::prefault() const
{
    prefaultRange(m_data + m_size, (m_capacity - m_size) * sizeof(T));
}

class CellStoreBuilder;

// Every cell of a loaded result as UTF-8, kept column by column: each column has one byte arena
// in which its cells follow each other, and one offset per record (a cell ends where the next one
// starts). No object per cell, so a million rows cost little more than the file, and a sort,
// filter or identity list reads one column's bytes in order. Cells changed later (paste, cut) are
// appended to the arena and found through a small side table.
// Record 0 is the header line, records 1..n the data rows; every record has every column.
class CellStore final {
public:
    struct Span {
        uint32_t start = 0;
        uint32_t size = 0;
    };
    // Where a column's cells start: records + 1 offsets (a cell ends where the next begins). Kept in
    // blocks of 64 records: the first one's offset and each one's 16-bit distance from it, side by
    // side (a prefetch asks for both), at 2.06 bytes a cell instead of 4. A column whose 64 cells in a
    // row hold 64 KB or more switches to whole 32-bit offsets.
    class Offsets {
    public:
        static constexpr unsigned kBlockBits = 6;
        static constexpr size_t kBlock = size_t(1) << kBlockBits;
        size_t size() const { return m_wide ? m_starts.size() : m_size; }
        VELMARO_INLINE uint32_t operator[](size_t i) const
        {
            if (m_wide) [[unlikely]]
                return m_starts[i];
            const Block& b = m_blocks[i >> kBlockBits];
            return b.base + b.relative[i & (kBlock - 1)];
        }
        // Where offset i lies, for a prefetch.
        VELMARO_INLINE const void* where(size_t i) const
        {
            if (m_wide)
                return m_starts.data() + i;
            return &m_blocks[i >> kBlockBits].relative[i & (kBlock - 1)];
        }
        VELMARO_INLINE const void* blockStart(size_t i) const
        {
            return m_wide ? static_cast<const void*>(m_starts.data() + i) : &m_blocks[i >> kBlockBits];
        }
        void push_back(uint32_t offset)
        {
            if (m_wide) [[unlikely]] {
                m_starts.push_back(offset);
                return;
            }
            const size_t i = m_size;
            if ((i & (kBlock - 1)) == 0) {
                m_blocks.grow(1)->base = offset;
                m_base = offset;
            }
            Block& b = m_blocks[i >> kBlockBits];
            // The base from here, not read back from the block, whose line may not be in the
            // cache yet.
            const uint32_t relative = offset - m_base;
            if (relative > 0xFFFF) [[unlikely]] {
                widen();
                m_starts.push_back(offset);
                return;
            }
            b.relative[i & (kBlock - 1)] = uint16_t(relative);
            if ((i & 31) == 0 && (i >> kBlockBits) + 1 < m_blocks.capacity())
                prefetchForWrite(&m_blocks.data()[(i >> kBlockBits) + 1].relative[i & (kBlock - 1)]);
            ++m_size;
        }
        void reserve(size_t count);
        void prefault() const
        {
            m_blocks.prefault();
            m_starts.prefault();
        }
        void shrinkToFit();
        size_t memoryBytes() const { return m_starts.size() * sizeof(uint32_t) + m_blocks.size() * sizeof(Block); }

    private:
        struct Block {
            uint32_t base;
            uint16_t relative[kBlock];
        };
        void widen();
        PodArray<Block> m_blocks;
        size_t m_size = 0;
        uint32_t m_base = 0;         // of the last block
        PodArray<uint32_t> m_starts; // only when wide
        bool m_wide = false;
    };
    struct Column {
        PodArray<char> bytes;
        Offsets starts; // records + 1 offsets
        std::unique_ptr<std::unordered_map<uint32_t, Span>> edited;
    };

    CellStore() = default;
    CellStore(CellStore&&) noexcept = default;
    CellStore& operator=(CellStore&&) noexcept = default;

    int recordCount() const { return m_records; }
    int dataRowCount() const { return m_records > 0 ? m_records - 1 : 0; }
    int columnCount() const { return int(m_columns.size()); }

    Span span(int record, int column) const
    {
        const Column& c = m_columns[size_t(column)];
        if (c.edited) [[unlikely]] {
            const auto it = c.edited->find(uint32_t(record));
            if (it != c.edited->end())
                return it->second;
        }
        const uint32_t start = c.starts[size_t(record)];
        return {start, c.starts[size_t(record) + 1] - start};
    }
    std::string_view cell(int record, int column) const
    {
        const Span s = span(record, column);
        return {m_columns[size_t(column)].bytes.data() + s.start, s.size};
    }
    // The bytes of a span that span() gave for this column.
    std::string_view cellAt(int column, Span s) const
    {
        return {m_columns[size_t(column)].bytes.data() + s.start, s.size};
    }
    const char* bytesAt(int column, uint32_t start) const { return m_columns[size_t(column)].bytes.data() + start; }
    // Data rows are 0-based and exclude the header.
    std::string_view dataCell(int row, int column) const { return cell(row + 1, column); }
    QString text(int record, int column) const
    {
        const std::string_view b = cell(record, column);
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }
    QString headerText(int column) const { return m_records > 0 ? text(0, column) : QString(); }
    // The byte length of a cell without reading its bytes.
    uint32_t cellSize(int record, int column) const { return span(record, column).size; }

    // Visits the data rows [first, last) of a column in file order, f(row, bytes), reading each
    // offset once: the scans of the filters read a whole column this way.
    template <typename F> void forEachDataCell(int column, int first, int last, F&& f) const
    {
        const Column& c = m_columns[size_t(column)];
        if (c.edited || first >= last) {
            for (int row = first; row < last; ++row)
                f(row, dataCell(row, column));
            return;
        }
        uint32_t start = c.starts[size_t(first) + 1];
        for (int row = first; row < last; ++row) {
            const uint32_t end = c.starts[size_t(row) + 2];
            f(row, std::string_view(c.bytes.data() + start, end - start));
            start = end;
        }
    }

    // Hints for loops that visit rows out of order (after a sort).
    VELMARO_INLINE void prefetchSpan(int record, int column) const
    {
#if defined(__GNUC__) || defined(__clang__)
        const Offsets& starts = m_columns[size_t(column)].starts;
        __builtin_prefetch(starts.blockStart(size_t(record)));
        __builtin_prefetch(starts.where(size_t(record) + 1));
#else
        (void)record;
        (void)column;
#endif
    }
    VELMARO_INLINE void prefetchCell(int record, int column) const
    {
#if defined(__GNUC__) || defined(__clang__)
        const Column& c = m_columns[size_t(column)];
        __builtin_prefetch(c.bytes.data() + c.starts[size_t(record)]);
#else
        (void)record;
        (void)column;
#endif
    }

    // Replaces one cell (paste and cut). Returns false when the column's arena cannot grow further.
    bool setCell(int record, int column, std::string_view utf8);

    size_t memoryBytes() const;

    using Builder = CellStoreBuilder;

private:
    friend class CellStoreBuilder;
    std::vector<Column> m_columns;
    int m_records = 0;
};

// Fills a store record by record, field by field; a field's bytes may arrive in pieces.
class CellStoreBuilder final {
public:
    void beginField(int column)
    {
        if (column >= int(m_store.m_columns.size()))
            addColumns(column + 1);
    }
    // Returns false when the column's arena is full (4 GiB); the bytes are then dropped, and the
    // reader refuses the whole text.
    bool append(int column, const char* data, size_t size)
    {
        if (size == 0) // an empty arena has no room yet, and memcpy takes no null pointer
            return true;
        PodArray<char>& bytes = m_store.m_columns[size_t(column)].bytes;
        if (bytes.size() + size > kMaxArena)
            return false;
        char* at = bytes.grow(size);
        if (bytes.size() + 512 <= bytes.capacity())
            prefetchForWrite(at + 512);
        std::memcpy(at, data, size);
        return true;
    }
    void endField(int column)
    {
        CellStore::Column& c = m_store.m_columns[size_t(column)];
        c.starts.push_back(uint32_t(c.bytes.size()));
    }
    // Pads the record's missing fields with empty cells.
    void endRecord(int fields)
    {
        for (size_t c = size_t(fields); c < m_store.m_columns.size(); ++c) {
            CellStore::Column& column = m_store.m_columns[c];
            column.starts.push_back(uint32_t(column.bytes.size()));
        }
        ++m_store.m_records;
    }
    int records() const { return m_store.m_records; }
    // Grows every column's arrays for `factor` times what they hold now.
    void reserveFor(double factor);
    CellStore finish();

private:
    void addColumns(int count);
    static constexpr size_t kMaxArena = 0xFFFFFFF0u;
    CellStore m_store;
};
