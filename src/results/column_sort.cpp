#include "column_sort.h"

#include "cell_store.h"
#include "value_hash.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace column_sort {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : t(text) {}
    bool atEnd() const { return i == t.size(); }
    char peek() const { return i < t.size() ? t[i] : '\0'; }
    void advance() { ++i; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++i;
        return true;
    }
    // Between minDigits and maxDigits decimal digits.
    bool number(int minDigits, int maxDigits, int& out)
    {
        int count = 0;
        int value = 0;
        while (count < maxDigits && i < t.size() && isDigit(t[i])) {
            value = value * 10 + (t[i] - '0');
            ++i;
            ++count;
        }
        out = value;
        return count >= minDigits && !(count == maxDigits && i < t.size() && isDigit(t[i]));
    }
    bool takeWord(std::string_view upper) // ASCII, any letter case
    {
        if (t.size() - i < upper.size())
            return false;
        for (size_t k = 0; k < upper.size(); ++k) {
            char c = t[i + k];
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            if (c != upper[k])
                return false;
        }
        i += upper.size();
        return true;
    }
    bool skipBlanks()
    {
        const size_t from = i;
        while (i < t.size() && t[i] == ' ')
            ++i;
        return i != from;
    }

private:
    std::string_view t;
    size_t i = 0;
};

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool validDate(int y, int m, int d)
{
    static constexpr std::array<int, 12> days{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= days[size_t(m - 1)];
}

// [h]h:mm[:ss[.fraction]][ AM|PM] into milliseconds of the day.
bool parseTime(Cursor& c, int64_t& ms)
{
    int h = 0, mi = 0, s = 0, fracMs = 0;
    if (!c.number(1, 2, h) || !c.take(':') || !c.number(2, 2, mi))
        return false;
    if (c.take(':')) {
        if (!c.number(2, 2, s))
            return false;
        if (c.take('.')) {
            int digits = 0;
            int scale = 100;
            while (isDigit(c.peek())) {
                fracMs += (c.peek() - '0') * scale;
                scale /= 10;
                ++digits;
                c.advance();
            }
            if (digits == 0)
                return false;
        }
    }
    c.skipBlanks();
    const bool am = c.takeWord("AM");
    const bool pm = !am && c.takeWord("PM");
    if (am || pm) {
        if (h < 1 || h > 12)
            return false;
        h = (h % 12) + (pm ? 12 : 0);
    }
    if (h > 23 || mi > 59 || s > 60)
        return false;
    ms = ((int64_t(h) * 60 + mi) * 60 + s) * 1000 + fracMs;
    return true;
}

// Z or +hh:mm / -hhmm; minutes east of UTC.
bool parseZone(Cursor& c, int& minutes)
{
    minutes = 0;
    if (c.take('Z') || c.take('z'))
        return true;
    const bool plus = c.peek() == '+';
    if (!plus && c.peek() != '-')
        return false;
    c.advance();
    int h = 0, m = 0;
    if (!c.number(2, 2, h))
        return false;
    c.take(':');
    if (!c.number(2, 2, m) || h > 23 || m > 59)
        return false;
    minutes = (h * 60 + m) * (plus ? 1 : -1);
    return true;
}

// ---- text keys ----

// Decodes one code point; invalid bytes give U+FFFD and advance by one.
char32_t decodeUtf8(const unsigned char* s, size_t n, size_t& i)
{
    const unsigned char b = s[i];
    int len = 0;
    char32_t cp = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + size_t(len) > n) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char cont = s[i + size_t(k)];
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cont & 0x3F);
    }
    static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(len);
    return cp;
}

// Writes one code point as UTF-8; returns the byte after it.
char* writeUtf8(char* out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

// Latin letters with accents, folded to their lower-case base letter, from Qt's Unicode data.
constexpr char32_t kFoldTableEnd = 0x0250;
struct FoldTable {
    std::array<char32_t, kFoldTableEnd> base{};
    FoldTable()
    {
        for (char32_t cp = 0; cp < kFoldTableEnd; ++cp) {
            char32_t c = cp;
            // Follow canonical decompositions to the base letter (ǖ → ü → u).
            for (int guard = 0; guard < 4; ++guard) {
                if (QChar::decompositionTag(c) != QChar::Canonical)
                    break;
                const QString parts = QChar::decomposition(c);
                if (parts.isEmpty())
                    break;
                c = parts.at(0).unicode();
            }
            base[cp] = QChar::toCaseFolded(c);
        }
    }
};

char32_t primaryFold(char32_t cp)
{
    static const FoldTable table;
    if (cp < kFoldTableEnd)
        return table.base[cp];
    return QChar::toCaseFolded(cp);
}

// A text key's bytes are compared 16 at a time, held inline (big-endian, zero padded), so the
// sort never reaches into the key buffer; only runs of keys that agree on their first 16 bytes go
// on to the next 16.
struct TextEntry {
    uint64_t high;
    uint64_t low;
    uint32_t index;
    uint32_t length; // of the key, clamped to one past the current chunk's end
};

uint64_t bigEndian8(const char* key, size_t len)
{
#if defined(__GNUC__) || defined(__clang__)
    if (len >= 8 && std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, key, 8);
        return __builtin_bswap64(v);
    }
#endif
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key, std::min<size_t>(len, 8));
    uint64_t v = 0;
    for (unsigned char b : bytes)
        v = (v << 8) | b;
    return v;
}

// The most bytes writeTextKey can write for n input bytes. Each of its two passes writes at most 3
// bytes per input byte: an ASCII byte gives 1, an invalid byte gives U+FFFD (3), and a valid
// sequence of k >= 2 bytes gives one code point of at most 4 bytes. One zero byte separates them.
size_t textKeyCapacity(size_t n)
{
    return 6 * n + 1;
}

// Writes the text key of a value; `out` has room for textKeyCapacity(n) bytes. Returns the key's length.
size_t writeTextKey(char* out, const unsigned char* s, size_t n)
{
    char* w = out;
    size_t i = 0;
    // Most cells are ASCII: fold them without decoding.
    while (i < n && s[i] < 0x80) {
        const unsigned char b = s[i++];
        *w++ = char(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
    }
    if (i == n)
        return size_t(w - out);
    for (; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *w++ = char(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            ++i;
            continue;
        }
        const char32_t cp = decodeUtf8(s, n, i);
        if (cp >= 0x0300 && QChar::category(cp) == QChar::Mark_NonSpacing)
            continue; // a combining accent of already decomposed text
        w = writeUtf8(w, primaryFold(cp));
    }
    *w++ = '\0';
    for (i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *w++ = char(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            ++i;
            continue;
        }
        w = writeUtf8(w, QChar::toCaseFolded(decodeUtf8(s, n, i)));
    }
    return size_t(w - out);
}

// True when a value is its own text key: ASCII without capital letters (GUIDs, most addresses).
// Such a key is read from the value where it lies instead of being copied.
bool isOwnKey(const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80 || (b >= 'A' && b <= 'Z'))
            return false;
    }
    return true;
}

template <typename Values> struct TextKeys {
    struct Where {
        uint32_t offset; // kOwnKey: the value itself
        uint32_t length;
    };
    static constexpr uint32_t kOwnKey = std::numeric_limits<uint32_t>::max();
    const Values& values;
    PodArray<char> bytes;
    std::vector<Where> where; // together: a tie run reads both of an entry in one cache miss

    const char* key(uint32_t index, Where w) const
    {
        return w.offset == kOwnKey ? values(index).data() : bytes.data() + w.offset;
    }
};

template <typename Values> void loadChunk(TextEntry& e, const TextKeys<Values>& keys, size_t chunkStart)
{
    const typename TextKeys<Values>::Where w = keys.where[e.index];
    const uint32_t length = w.length;
    const char* key = keys.key(e.index, w);
    const size_t rest = length > chunkStart ? length - chunkStart : 0;
    e.high = rest > 0 ? bigEndian8(key + chunkStart, rest) : 0;
    e.low = rest > 8 ? bigEndian8(key + chunkStart + 8, rest - 8) : 0;
    e.length = uint32_t(std::min<size_t>(length, chunkStart + 17));
}

// Sorts entries that agree on every key byte before chunkStart by the 16 bytes from there on.
// Keys that end within the chunk are ordered by length (a prefix comes first); keys that agree on
// the whole chunk and go on are sorted again by the next chunk. Ties keep input order.
template <typename Values>
void sortTextRun(TextEntry* first, TextEntry* last, const TextKeys<Values>& keys, size_t chunkStart, bool descending)
{
    auto less = [descending](const TextEntry& a, const TextEntry& b) {
        if (a.high != b.high)
            return descending ? a.high > b.high : a.high < b.high;
        if (a.low != b.low)
            return descending ? a.low > b.low : a.low < b.low;
        if (a.length != b.length)
            return descending ? a.length > b.length : a.length < b.length;
        return a.index < b.index;
    };
    // A run of keys that agree on this chunk too is still in input order: nothing to sort.
    if (!std::is_sorted(first, last, less))
        std::sort(first, last, less);
    const uint32_t goesOn = uint32_t(chunkStart + 17);
    for (TextEntry* run = first; run != last;) {
        TextEntry* end = run + 1;
        while (end != last && end->high == run->high && end->low == run->low && end->length == run->length)
            ++end;
        if (end - run > 1 && run->length == goesOn) {
            // The run's entries point all over the keys (their order is the sort's, not the
            // keys'), so where each key is and its next bytes are asked for ahead of use.
            constexpr ptrdiff_t kWhereAhead = 16, kBytesAhead = 8;
            for (TextEntry* e = run; e != end; ++e) {
#if defined(__GNUC__) || defined(__clang__)
                if (end - e > kWhereAhead)
                    __builtin_prefetch(&keys.where[e[kWhereAhead].index]);
                if (end - e > kBytesAhead) {
                    const uint32_t ahead = e[kBytesAhead].index;
                    __builtin_prefetch(keys.key(ahead, keys.where[ahead]) + chunkStart + 16);
                }
#endif
                loadChunk(*e, keys, chunkStart + 16);
            }
            sortTextRun(run, end, keys, chunkStart + 16, descending);
        }
        run = end;
    }
}

// Stable LSD radix sort of (key, index) pairs; the input is in index order, so equal keys keep it.
struct KeyIndex {
    uint64_t key;
    uint32_t index;
};

void radixSort(std::vector<KeyIndex>& items)
{
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t(1) << kBits;
    std::vector<KeyIndex> scratch(items.size());
    for (int shift = 0; shift < 64; shift += kBits) {
        std::array<uint32_t, kBuckets> counts{};
        for (const KeyIndex& item : items)
            ++counts[(item.key >> shift) & (kBuckets - 1)];
        if (counts[(items.front().key >> shift) & (kBuckets - 1)] == items.size())
            continue; // every key has the same digit here
        uint32_t sum = 0;
        for (uint32_t& c : counts) {
            const uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (const KeyIndex& item : items)
            scratch[counts[(item.key >> shift) & (kBuckets - 1)]++] = item;
        items.swap(scratch);
    }
}

uint64_t orderedBits(double v)
{
    const auto bits = std::bit_cast<uint64_t>(v);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

uint64_t orderedBits(int64_t v)
{
    return uint64_t(v) ^ 0x8000000000000000ull;
}

} // namespace

std::optional<double> parseNumber(std::string_view t)
{
    const size_t n = t.size();
    if (n == 0)
        return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        i = 1;
    }
    uint64_t value = 0;
    const size_t intStart = i;
    while (i < n && isDigit(t[i])) {
        value = value * 10 + uint64_t(t[i] - '0');
        ++i;
    }
    const size_t intDigits = i - intStart;
    bool plainInteger = true;
    size_t fracDigits = 0;
    if (i < n && t[i] == '.') {
        plainInteger = false;
        const size_t fracStart = ++i;
        while (i < n && isDigit(t[i]))
            ++i;
        fracDigits = i - fracStart;
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        plainInteger = false;
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        const size_t expStart = i;
        while (i < n && isDigit(t[i]))
            ++i;
        if (i == expStart)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    if (plainInteger && intDigits <= 18)
        return negative ? -double(value) : double(value);
    double result = 0;
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, t.data() + n, result);
    if (ec == std::errc::result_out_of_range)
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    if (ec != std::errc() || end != t.data() + n)
        return std::nullopt;
    return result;
}

std::optional<int64_t> parseDateTime(std::string_view text)
{
    if (text.size() < 8 || !isDigit(text[0]))
        return std::nullopt;
    Cursor c(text);
    int y = 0, m = 0, d = 0;
    int first = 0;
    bool iso = false;
    if (c.number(4, 4, first) && c.take('-')) {
        iso = true;
        y = first;
        if (!c.number(2, 2, m) || !c.take('-') || !c.number(2, 2, d))
            return std::nullopt;
    } else {
        c = Cursor(text);
        if (!c.number(1, 2, first))
            return std::nullopt;
        if (c.take('/')) { // month first
            m = first;
            if (!c.number(1, 2, d) || !c.take('/') || !c.number(4, 4, y))
                return std::nullopt;
        } else if (c.take('.')) { // day first
            d = first;
            if (!c.number(1, 2, m) || !c.take('.') || !c.number(4, 4, y))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!validDate(y, m, d))
        return std::nullopt;
    int64_t ms = 0;
    int zoneMinutes = 0;
    if (!c.atEnd()) {
        if (!(iso && (c.take('T') || c.take('t'))) && !c.skipBlanks())
            return std::nullopt;
        if (!parseTime(c, ms))
            return std::nullopt;
        if (!c.atEnd() && !parseZone(c, zoneMinutes))
            return std::nullopt;
        if (!c.atEnd())
            return std::nullopt;
    }
    return daysFromCivil(y, m, d) * 86400000 + ms - int64_t(zoneMinutes) * 60000;
}

std::optional<bool> parseBoolean(std::string_view text)
{
    Cursor c(text);
    if (c.takeWord("TRUE") && c.atEnd())
        return true;
    c = Cursor(text);
    if (c.takeWord("FALSE") && c.atEnd())
        return false;
    return std::nullopt;
}

void appendTextKey(std::string& out, std::string_view utf8)
{
    const size_t at = out.size();
    out.resize(at + textKeyCapacity(utf8.size()));
    const size_t length =
        writeTextKey(out.data() + at, reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
    out.resize(at + length);
}

namespace {

template <typename Values> ColumnType detectTypeOf(const Values& values, size_t n)
{
    enum : unsigned { Number = 1, Date = 2, Boolean = 4 };
    unsigned candidates = Number | Date | Boolean;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const std::string_view v = values(i);
        if (v.empty())
            continue;
        any = true;
        if ((candidates & Number) && !parseNumber(v))
            candidates &= ~unsigned(Number);
        if ((candidates & Date) && !parseDateTime(v))
            candidates &= ~unsigned(Date);
        if ((candidates & Boolean) && !parseBoolean(v))
            candidates &= ~unsigned(Boolean);
        if (candidates == 0)
            return ColumnType::Text;
    }
    if (!any)
        return ColumnType::Text;
    if (candidates & Number)
        return ColumnType::Number;
    if (candidates & Date)
        return ColumnType::Date;
    return ColumnType::Boolean;
}

// Sorts by every row's key.
template <typename Values>
std::vector<uint32_t> sortedByEveryKey(const Values& values, size_t n, ColumnType type, bool descending)
{
    if (n == 0)
        return {};

    if (type != ColumnType::Text) {
        // Every non-text key becomes an unsigned integer with the same order; empty cells lowest.
        std::vector<KeyIndex> items(n);
        for (size_t i = 0; i < n; ++i) {
            const std::string_view v = values(i);
            uint64_t key = 0;
            if (!v.empty()) {
                switch (type) {
                case ColumnType::Number:
                    key = orderedBits(parseNumber(v).value_or(-std::numeric_limits<double>::infinity()));
                    break;
                case ColumnType::Date:
                    key = orderedBits(parseDateTime(v).value_or(std::numeric_limits<int64_t>::min()));
                    break;
                case ColumnType::Boolean:
                    key = parseBoolean(v).value_or(false) ? 2 : 1;
                    break;
                case ColumnType::Text:
                    break;
                }
                key = std::max<uint64_t>(key, 1);
            }
            items[i] = {descending ? ~key : key, uint32_t(i)};
        }
        radixSort(items);
        std::vector<uint32_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = items[i].index;
        return order;
    }

    TextKeys<Values> keys{values, {}, {}};
    keys.where.resize(n);
    // Entries are bucketed by their first two key bytes as they are made (a stable counting
    // sort), so the comparison sort works on many small runs instead of one large one.
    auto bucketOf = [descending](uint64_t high) {
        const auto b = uint32_t(high >> 48);
        return descending ? 65535 - b : b;
    };
    std::vector<uint32_t> bucketStart(65537, 0);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view v = values(i);
        if (isOwnKey(v.data(), v.size())) {
            keys.where[i] = {keys.kOwnKey, uint32_t(v.size())};
            ++bucketStart[bucketOf(bigEndian8(v.data(), v.size())) + 1];
            continue;
        }
        const size_t offset = keys.bytes.size();
        // grow() enlarges the buffer geometrically, so a column of long keys costs no
        // reallocation per cell; only the keys that differ from their values are held.
        char* at = keys.bytes.grow(textKeyCapacity(v.size()));
        const size_t length = writeTextKey(at, reinterpret_cast<const unsigned char*>(v.data()), v.size());
        keys.bytes.resize(offset + length);
        keys.where[i] = {uint32_t(offset), uint32_t(length)};
        ++bucketStart[bucketOf(bigEndian8(keys.bytes.data() + offset, length)) + 1];
    }
    for (size_t b = 1; b < bucketStart.size(); ++b)
        bucketStart[b] += bucketStart[b - 1];
    std::vector<TextEntry> bucketed(n);
    {
        std::vector<uint32_t> next(bucketStart.begin(), bucketStart.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            TextEntry e{};
            e.index = uint32_t(i);
            loadChunk(e, keys, 0);
            bucketed[next[bucketOf(e.high)]++] = e;
        }
    }
    for (size_t b = 0; b + 1 < bucketStart.size(); ++b)
        if (bucketStart[b + 1] - bucketStart[b] > 1)
            sortTextRun(bucketed.data() + bucketStart[b], bucketed.data() + bucketStart[b + 1], keys, 0, descending);
    // The keys go before the order is made, so the two are never held together.
    keys.bytes = PodArray<char>();
    std::vector<typename TextKeys<Values>::Where>().swap(keys.where);
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = bucketed[i].index;
    return order;
}

// The values of a column's distinct values, each as its first row holds it.
template <typename Values> struct FirstOfEach {
    const Values& values;
    const std::vector<uint32_t>& first;
    std::string_view operator()(size_t i) const { return values(first[i]); }
};

// Most columns share their values among many rows: databases, servers, and display names, where a
// million rows hold a few hundred thousand names. Then each distinct value's key is made and sorted
// once, and the rows are placed by their value's rank in one stable pass: the same order as sorting
// every row's key, ties in input order. Values that differ but have one key (letter case) share a
// rank, so their rows stay in input order among each other. Nothing when the first rows are mostly
// distinct (GUIDs, addresses): the sort of every key is then as fast.
template <typename Values>
std::optional<std::vector<uint32_t>> sortedByDistinctValues(const Values& values, size_t n, bool descending)
{
    constexpr size_t kSample = 4096;
    if (n < kSample || n > std::numeric_limits<uint32_t>::max() / 2)
        return std::nullopt;
    struct Slot {
        uint32_t hash = 0;
        uint32_t idPlusOne = 0;
    };
    std::vector<Slot> table(kSample);
    size_t mask = table.size() - 1;
    std::vector<uint32_t> first; // each distinct value's first index
    std::vector<uint32_t> idOf(n);
    // Hashed a few values ahead, and their slots asked for: a table of a few hundred thousand values
    // no longer fits the cache, and the misses then overlap.
    constexpr size_t kAhead = 8;
    uint32_t ahead[kAhead];
    const auto hashAhead = [&](size_t i) {
        const uint32_t hash = results_hash::hashOf(values(i));
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(&table[hash & mask]);
#endif
        return hash;
    };
    for (size_t i = 0; i < kAhead && i < n; ++i)
        ahead[i] = hashAhead(i);
    for (size_t i = 0; i < n; ++i) {
        if (i == kSample && first.size() * 2 > kSample)
            return std::nullopt;
        const std::string_view v = values(i);
        const uint32_t hash = ahead[i % kAhead];
        if (i + kAhead < n)
            ahead[i % kAhead] = hashAhead(i + kAhead);
        size_t s = hash & mask;
        for (;;) {
            const Slot slot = table[s];
            if (slot.idPlusOne == 0) {
                idOf[i] = uint32_t(first.size());
                first.push_back(uint32_t(i));
                table[s] = {hash, uint32_t(first.size())};
                if (first.size() * 2 > table.size()) {
                    std::vector<Slot> grown(table.size() * 2);
                    mask = grown.size() - 1;
                    for (const Slot& old : table) {
                        if (old.idPlusOne == 0)
                            continue;
                        size_t at = old.hash & mask;
                        while (grown[at].idPlusOne != 0)
                            at = (at + 1) & mask;
                        grown[at] = old;
                    }
                    table.swap(grown);
                }
                break;
            }
            if (slot.hash == hash && values(first[slot.idPlusOne - 1]) == v) {
                idOf[i] = slot.idPlusOne - 1;
                break;
            }
            s = (s + 1) & mask;
        }
    }
    std::vector<Slot>().swap(table);

    const FirstOfEach<Values> distinct{values, first};
    const std::vector<uint32_t> sortedIds = sortedByEveryKey(distinct, first.size(), ColumnType::Text, descending);
    // Neighbours in key order share a rank when their keys are equal. The keys are hashed in the
    // values' own order, where the cells lie in sequence; only neighbours whose hashes agree are
    // compared by their keys, instead of every value's cell being read again in sorted order.
    std::string key, other;
    const auto keyOf = [&distinct](size_t id, std::string& out) {
        out.clear();
        appendTextKey(out, distinct(id));
        return std::string_view(out);
    };
    std::vector<uint32_t> keyHash(first.size());
    for (size_t id = 0; id < first.size(); ++id)
        keyHash[id] = results_hash::hashOf(keyOf(id, key));
    std::vector<uint32_t> rankOf(first.size());
    uint32_t rank = 0;
    for (size_t k = 1; k < sortedIds.size(); ++k) {
        const uint32_t id = sortedIds[k], before = sortedIds[k - 1];
        if (keyHash[id] != keyHash[before] || keyOf(id, key) != keyOf(before, other))
            ++rank;
        rankOf[id] = rank;
    }
    std::vector<uint32_t> next(size_t(rank) + 2, 0);
    for (uint32_t& id : idOf) {
        id = rankOf[id];
        ++next[id + 1];
    }
    for (size_t r = 1; r < next.size(); ++r)
        next[r] += next[r - 1];
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[next[idOf[i]]++] = uint32_t(i);
    return order;
}

template <typename Values>
std::vector<uint32_t> sortedOrderOf(const Values& values, size_t n, ColumnType type, bool descending)
{
    if (type == ColumnType::Text)
        if (std::optional<std::vector<uint32_t>> order = sortedByDistinctValues(values, n, descending))
            return std::move(*order);
    return sortedByEveryKey(values, n, type, descending);
}

} // namespace

namespace {

struct VectorValues {
    const std::vector<std::string_view>& values;
    std::string_view operator()(size_t i) const { return values[i]; }
};

// A store's column over the given data rows, or over every data row when rows is null.
struct StoreValues {
    const CellStore& store;
    int column;
    const uint32_t* rows;
    std::string_view operator()(size_t i) const { return store.dataCell(int(rows ? rows[i] : i), column); }
};

} // namespace

ColumnType detectType(const std::vector<std::string_view>& values)
{
    return detectTypeOf(VectorValues{values}, values.size());
}

ColumnType detectType(const CellStore& store, int column, const uint32_t* rows, size_t count)
{
    return detectTypeOf(StoreValues{store, column, rows}, count);
}

std::vector<uint32_t> sortedOrder(const std::vector<std::string_view>& values, ColumnType type, bool descending)
{
    return sortedOrderOf(VectorValues{values}, values.size(), type, descending);
}

std::vector<uint32_t> sortedOrder(const CellStore& store, int column, const uint32_t* rows, size_t count,
                                  ColumnType type, bool descending)
{
    return sortedOrderOf(StoreValues{store, column, rows}, count, type, descending);
}

} // namespace column_sort
