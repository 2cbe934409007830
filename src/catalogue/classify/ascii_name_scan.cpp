#include "catalogue/classify/ascii_name_scan.h"

#include "catalogue/classify/category_naming.h"
#include "catalogue/classify/country_detection.h"
#include "catalogue/classify/text_scan.h"
#include "core/base/prefault.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vexo {

namespace {

// A word of one of the three kinds, as the automaton reports it where it
// ends.
struct Word {
    enum Kind : std::uint8_t { Keyword, Token, Genre, Delimiter };
    Kind kind;
    bool whole; // a keyword that must stand as a word of its own
    bool arabicWorld = false; // keywords and tokens: the code is one of the Arabic world's
    std::uint16_t len;
    int weight; // keywords: the row's weight
    int ref; // keywords: the row; tokens: the place in tokenCodes(); genres: the genre
};

bool isAsciiText(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The words as a table of transitions: state × character class -> state,
// where a state is the longest start of a word that the text read so far
// ends with. An entry has kEnds set when some word ends at its state: the
// state's own words (the words it spells) and those of the states its
// chain of word links leads to (the longer suffixes that are words).
struct Automaton {
    static constexpr std::uint16_t kEnds = 0x8000;
    static constexpr std::uint16_t kState = 0x7FFF;
    bool ok = false;
    std::array<std::uint8_t, 128> classOf {}; // 0: a character of no word
    std::uint32_t classes = 1;
    // The table while it is made: each entry is a state, kEnds set where
    // words end.
    std::vector<std::uint32_t> step;
    // The table the pass reads, one column per character class: the entry
    // of a state in the column of a character's class is the state the step
    // goes to, as a place of 16 bits. A step is then one load from the
    // column of the character read, which is known before the state is:
    // columnOf holds it for every character below 0x80. The states where
    // words end come after all others (from firstEnd on), those where only
    // a delimiter ends first (up to firstWord); the others are in the order
    // of their distance from the root, which is place 0. Small entries in
    // columns keep the places most names step through close together.
    using State = std::uint16_t;
    std::unique_ptr<State[]> columns; // every entry written before use
    std::array<const State*, 128> columnOf {};
    // The words that end at each state from firstEnd on, as the range
    // from | to << 32 (by the state's place less firstEnd).
    std::vector<std::uint64_t> endsOf;
    State firstEnd = 0;
    State firstWord = 0;
    // The words that end at each state, as a range of words: the state's
    // own in the order they were added, then those of its links.
    struct Range {
        std::uint32_t from = 0, to = 0;
    };
    std::vector<Word> words;

    // The words with units outside ASCII, by the first such unit (their
    // anchor) and the two units after it (kEnd past the word's end): one is
    // looked for only where its anchor stands in a text, and only where the
    // next two units are its own.
    static constexpr char16_t kEnd = 0xFFFF;
    struct OtherWord {
        std::u16string text;
        Word word;
        std::uint16_t anchor; // the anchor's place in text
    };
    std::vector<OtherWord> others; // by key, each key's words in the order they were added
    struct KeySlot {
        std::uint64_t key = 0; // 0: free (no key is 0: an anchor is outside ASCII)
        std::uint32_t range = 0; // first << 12 | count
    };
    std::vector<KeySlot> keySlots; // open addressing, a power of two
    std::uint32_t keyShift = 26;
    // One bit per hashed key of the words whose first unit is their anchor,
    // and one per hashed key and unit before the anchor of the others (a
    // unit outside ASCII that a word holds after its start, as the "ú" of a
    // word ending "rú", mostly stands after other units in a name:
    // "Música"); one per hashed anchor and unit after it that begin a word,
    // and one for those that end a word; one per anchor unit that ends a
    // word.
    std::vector<std::uint64_t> keyBits = std::vector<std::uint64_t>(1024, 0);
    std::vector<std::uint64_t> keyAfterBits = std::vector<std::uint64_t>(1024, 0);
    // Many words share their key with others (the start of a stem in
    // several forms of a name), and most places where a key stands begin
    // none of them: one bit per hashed key of the words that end within
    // their key, and one per hashed key and the unit after it (the fourth
    // from the anchor) of the others.
    std::vector<std::uint64_t> keyEndBits = std::vector<std::uint64_t>(1024, 0);
    std::vector<std::uint64_t> keyFourthBits = std::vector<std::uint64_t>(1024, 0);
    std::vector<std::uint64_t> pairStarts = std::vector<std::uint64_t>(1024, 0);
    std::vector<std::uint64_t> pairEnds = std::vector<std::uint64_t>(1024, 0);
    std::vector<std::uint64_t> anchorEnds = std::vector<std::uint64_t>(1024, 0);
    // The units below this are all those that end a word at their anchor
    // (the few such words are Latin: most units outside ASCII in a name,
    // all of a Cyrillic or Arabic one, are above it). (No unit of a name is
    // U+FFFF, which this may stop short of.)
    char16_t anchorEndsBelow = 0;
    // False when a code token of three or more has a unit outside ASCII or
    // a genre keyword has a sigma (scanFoldedName refuses then).
    bool foldedScanOk = true;

    static std::uint64_t keyOf(char16_t anchor, char16_t next, char16_t after)
    {
        return std::uint64_t(anchor) << 32 | std::uint32_t(next) << 16 | after;
    }
    static std::uint32_t hashOf(std::uint64_t key)
    {
        return std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32);
    }
    static std::uint32_t afterBit(char16_t before, std::uint64_t key)
    {
        return std::uint32_t(((key | std::uint64_t(before) << 48) * 0x9E3779B97F4A7C15ull) >> 48);
    }
    // Whether a word of key may be anchored at place i of text (by the bits
    // of its key and the unit before its anchor).
    bool mayAnchorAt(const char16_t* text, qsizetype i, std::uint64_t key) const
    {
        return bitAt(keyBits, hashOf(key) >> 16)
            || (i > 0 && bitAt(keyAfterBits, afterBit(text[i - 1], key)));
    }
    static std::uint32_t fourthBit(std::uint64_t key, char16_t fourth)
    {
        return std::uint32_t(((key | std::uint64_t(fourth) << 48) * 0xD6E8FEB86659FD93ull) >> 48);
    }
    // Whether a word of key, anchored at a place of text where fourth
    // follows the key (the end mark where the name ends there), may stand
    // there.
    bool mayGoOnWith(std::uint64_t key, char16_t fourth) const
    {
        return bitAt(keyEndBits, hashOf(key) >> 16) || bitAt(keyFourthBits, fourthBit(key, fourth));
    }
    static std::uint32_t pairBit(char16_t anchor, char16_t next)
    {
        return ((std::uint32_t(anchor) << 16 | next) * 2654435761u) >> 16;
    }
    static bool bitAt(const std::vector<std::uint64_t>& bits, std::uint32_t b)
    {
        return (bits[b >> 6] >> (b & 63)) & 1;
    }
    static void setBit(std::vector<std::uint64_t>& bits, std::uint32_t b)
    {
        bits[b >> 6] |= std::uint64_t(1) << (b & 63);
    }
    // The words of key, as a range of others (count 0 for none).
    std::uint32_t rangeOf(std::uint64_t key) const
    {
        const size_t mask = keySlots.size() - 1;
        for (size_t i = hashOf(key) >> keyShift;; i = (i + 1) & mask) {
            if (keySlots[i].key == key)
                return keySlots[i].range;
            if (keySlots[i].key == 0)
                return 0;
        }
    }
    static std::uint64_t keyOfWord(const OtherWord& w)
    {
        const size_t a = w.anchor, n = w.text.size();
        return keyOf(w.text[a], a + 1 < n ? w.text[a + 1] : kEnd, a + 2 < n ? w.text[a + 2] : kEnd);
    }

    void indexOthers()
    {
        std::stable_sort(others.begin(), others.end(),
            [](const OtherWord& a, const OtherWord& b) { return keyOfWord(a) < keyOfWord(b); });
        size_t room = 64;
        while (room < 2 * others.size())
            room *= 2;
        keySlots.assign(room, {});
        keyShift = 32 - std::uint32_t(__builtin_ctzll(room));
        for (size_t i = 0; i < others.size();) {
            const std::uint64_t key = keyOfWord(others[i]);
            size_t j = i;
            while (j < others.size() && keyOfWord(others[j]) == key)
                ++j;
            if (i >= (1u << 20) || j - i >= 4096) {
                foldedScanOk = false;
                return;
            }
            size_t at = hashOf(key) >> keyShift;
            while (keySlots[at].key != 0)
                at = (at + 1) & (room - 1);
            keySlots[at] = { key, std::uint32_t(i) << 12 | std::uint32_t(j - i) };
            for (size_t w = i; w < j; ++w) {
                if (others[w].anchor == 0)
                    setBit(keyBits, hashOf(key) >> 16);
                else
                    setBit(keyAfterBits, afterBit(others[w].text[others[w].anchor - 1u], key));
                const size_t fourth = others[w].anchor + 3u;
                if (fourth < others[w].text.size())
                    setBit(keyFourthBits, fourthBit(key, others[w].text[fourth]));
                else
                    setBit(keyEndBits, hashOf(key) >> 16);
            }
            const auto anchor = char16_t(key >> 32), next = char16_t(key >> 16), after = char16_t(key);
            if (next == kEnd) {
                setBit(anchorEnds, anchor);
                anchorEndsBelow = std::max(anchorEndsBelow, char16_t(std::min(anchor + 1, 0xFFFF)));
            } else {
                setBit(pairStarts, pairBit(anchor, next));
                if (after == kEnd)
                    setBit(pairEnds, pairBit(anchor, next));
            }
            i = j;
        }
    }

    Automaton()
    {
        std::vector<std::pair<std::string, Word>> all;
        const auto add = [&](const QString& text, Word w) {
            if (text.isEmpty() || text.size() > 0xFFFF)
                return;
            w.len = std::uint16_t(text.size());
            if (!isAsciiText(text)) {
                const auto* d = reinterpret_cast<const char16_t*>(text.constData());
                const auto anchor = std::uint16_t(
                    std::find_if(d, d + text.size(), [](char16_t c) { return c >= 0x80; }) - d);
                others.push_back({ std::u16string(d, size_t(text.size())), w, anchor });
                return;
            }
            all.push_back({ text.toStdString(), w });
        };
        // Keywords in table order, each row's whole-word keywords before its
        // others: of two equal keywords the first one found wins.
        const auto& rows = countryTable();
        const QStringList& arabicWorld = arabicWorldCodes();
        for (int r = 0; r < int(rows.size()); ++r) {
            const bool arabic = arabicWorld.contains(rows[size_t(r)].code);
            for (const QString& k : rows[size_t(r)].wordKeywords)
                add(k, { Word::Keyword, true, arabic, 0, rows[size_t(r)].weight, r });
            for (const QString& k : rows[size_t(r)].stemKeywords)
                add(k, { Word::Keyword, false, arabic, 0, rows[size_t(r)].weight, r });
        }
        // Code tokens are compared with the upper-case name: one with a
        // lower-case letter never matches, the others match the lower-case
        // name in lower case.
        const auto& tokens = tokenCodes();
        for (int i = 0; i < int(tokens.size()); ++i) {
            const QString& t = tokens[i].first;
            if (t.size() < 3 || t != t.toUpper())
                continue;
            if (!isAsciiText(t)) {
                foldedScanOk = false;
                continue;
            }
            add(t.toLower(), { Word::Token, true, arabicWorld.contains(tokens[i].second), 0, 0, i });
        }
        const auto& genres = groupGenreKeywords();
        for (int g = 0; g < int(genres.size()); ++g)
            for (const QString& k : genres[g].second) {
                if (k.contains(QChar(0x3C2)) || k.contains(QChar(0x3C3)))
                    foldedScanOk = false;
                add(k, { Word::Genre, false, false, 0, 0, g });
            }
        for (const char16_t c : { u'|', u'[', u'(', u':' })
            add(QString(QChar(c)), { Word::Delimiter, false, false, 0, 0, 0 });
        indexOthers();

        size_t chars = 0;
        for (const auto& [text, w] : all) {
            chars += text.size();
            for (char c : text)
                if (!classOf[size_t(c)])
                    classOf[size_t(c)] = std::uint8_t(classes++);
        }
        if (classes > 255 || chars >= kState)
            return;
        const std::uint32_t C = classes;

        // The trie: child states (0: none; the root is no one's child) and
        // the state each word ends at.
        // The table is about a megabyte: its pages are mapped in one step
        // rather than faulted in one by one.
        std::vector<std::uint32_t>& next = step;
        next.reserve((chars + 1) * C);
        prefaultMemory(next.data(), next.capacity() * sizeof(std::uint32_t));
        next.assign(C, 0);
        std::uint32_t states = 1;
        std::vector<std::uint32_t> stateOf(all.size());
        std::vector<std::uint16_t> parentOf(1, 0);
        std::vector<std::uint8_t> classTo(1, 0); // the class of the step into each state
        for (size_t p = 0; p < all.size(); ++p) {
            std::uint32_t s = 0;
            for (char c : all[p].first) {
                const size_t at = size_t(s) * C + classOf[size_t(c)];
                if (!next[at]) {
                    next[at] = std::uint16_t(states++);
                    next.resize(next.size() + C, 0);
                    parentOf.push_back(std::uint16_t(s));
                    classTo.push_back(classOf[size_t(c)]);
                }
                s = next[at];
            }
            stateOf[p] = s;
        }
        // The children of each state, as a range of childList.
        std::vector<std::uint32_t> childFrom(states + 1, 0);
        for (std::uint32_t t = 1; t < states; ++t)
            ++childFrom[parentOf[t] + 1];
        for (std::uint32_t t = 0; t < states; ++t)
            childFrom[t + 1] += childFrom[t];
        std::vector<std::uint16_t> childList(states);
        {
            std::vector<std::uint32_t> at(childFrom.begin(), childFrom.end() - 1);
            for (std::uint32_t t = 1; t < states; ++t)
                childList[at[parentOf[t]]++] = std::uint16_t(t);
        }
        // Each state's own words, in the order they were added.
        std::vector<std::uint32_t> ownFrom(states + 1, 0);
        for (std::uint32_t s : stateOf)
            ++ownFrom[s + 1];
        for (std::uint32_t s = 0; s < states; ++s)
            ownFrom[s + 1] += ownFrom[s];
        std::vector<Word> own(all.size());
        {
            std::vector<std::uint32_t> at(ownFrom.begin(), ownFrom.end() - 1);
            for (size_t p = 0; p < all.size(); ++p)
                own[at[stateOf[p]]++] = all[p].second;
        }
        const auto hasOwn = [&](std::uint32_t s) { return ownFrom[s + 1] > ownFrom[s]; };
        std::vector<std::uint16_t> wordLink(states, 0); // the nearest suffix state with words of its own

        // Breadth first: the fallback of a state (the longest proper suffix
        // that is a state) is nearer the root, so its row is complete and its
        // word facts known when the state's children are reached.
        std::vector<std::uint16_t> fail(states, 0);
        std::vector<bool> ends(states, false);
        std::vector<std::uint32_t> queue;
        queue.reserve(states);
        queue.push_back(0);
        for (size_t q = 0; q < queue.size(); ++q) {
            const std::uint32_t s = queue[q];
            std::uint32_t* row = next.data() + size_t(s) * C;
            // A step that leaves the trie goes where the fallback's goes;
            // the root's go back to the root (its row holds zeros there).
            if (s != 0)
                std::copy_n(next.data() + size_t(fail[s]) * C, C, row);
            for (std::uint32_t k = childFrom[s]; k < childFrom[s + 1]; ++k) {
                const std::uint16_t to = childList[k];
                const std::uint16_t f = s == 0 ? 0 : std::uint16_t(row[classTo[to]] & kState);
                fail[to] = f;
                wordLink[to] = hasOwn(f) ? f : wordLink[f];
                ends[to] = hasOwn(to) || wordLink[to] != 0;
                row[classTo[to]] = std::uint32_t(to | (ends[to] ? kEnds : 0));
                queue.push_back(to);
            }
        }
        // The words ending at each state, the nearer links' ranges made first.
        std::vector<Range> endingAt(states);
        for (const std::uint32_t s : queue) {
            if (!ends[s])
                continue;
            endingAt[s].from = std::uint32_t(words.size());
            words.insert(words.end(), own.begin() + ownFrom[s], own.begin() + ownFrom[s + 1]);
            const Range link = endingAt[wordLink[s]];
            const size_t at = words.size();
            words.resize(at + (link.to - link.from));
            std::copy(words.begin() + link.from, words.begin() + link.to, words.begin() + std::ptrdiff_t(at));
            endingAt[s].to = std::uint32_t(words.size());
        }
        // The states by their new places: those without words first, then
        // those where only a delimiter ends, then the other states with
        // words, each part in breadth-first order (the root first).
        const auto partOf = [&](std::uint32_t s) {
            if (!ends[s])
                return 0;
            for (std::uint32_t w = endingAt[s].from; w < endingAt[s].to; ++w)
                if (words[w].kind != Word::Delimiter)
                    return 2;
            return 1;
        };
        std::vector<std::uint32_t> placeOf(states);
        std::uint32_t placed = 0, endPlace = states, wordPlace = states;
        for (const int part : { 0, 1, 2 }) {
            if (part == 1)
                endPlace = placed;
            if (part == 2)
                wordPlace = placed;
            for (const std::uint32_t s : queue)
                if (partOf(s) == part)
                    placeOf[s] = placed++;
        }
        // (A place must fit in a State: the landed tables need about a
        // quarter of that.)
        if (states > std::numeric_limits<State>::max())
            return;
        columns.reset(new State[size_t(states) * C]);
        prefaultMemory(columns.get(), size_t(states) * C * sizeof(State));
        for (std::uint32_t s = 0; s < states; ++s) {
            const std::uint32_t* from = step.data() + size_t(s) * C;
            for (std::uint32_t k = 0; k < C; ++k)
                columns[size_t(k) * states + placeOf[s]] = State(placeOf[from[k] & kState]);
        }
        for (size_t c = 0; c < columnOf.size(); ++c)
            columnOf[c] = columns.get() + size_t(classOf[c]) * states;
        endsOf.assign(states - endPlace, 0);
        for (std::uint32_t s = 0; s < states; ++s)
            if (placeOf[s] >= endPlace)
                endsOf[placeOf[s] - endPlace]
                    = std::uint64_t(endingAt[s].from) | std::uint64_t(endingAt[s].to) << 32;
        firstEnd = State(endPlace);
        firstWord = State(wordPlace);
        step = {};
        ok = true;
    }
};

// Inline: each name's pass asks for it (a call per name otherwise).
[[gnu::always_inline]] inline const Automaton& automaton()
{
    static const Automaton a;
    return a;
}

} // namespace

namespace {

// What the pass has found so far, and the steps that take words.
// Keywords: the highest weight, then the longest, then the first to start
// (the automaton sees words where they end; with the same weight and length
// the one that ends first starts first). Of the words of one place and
// length, which are the same text, the first added.
struct BestKeyword {
    int weight = -1, len = -1;
    qsizetype start = 0;
    // Whether w at at is the best so far (then it is kept as such).
    bool take(const Word& w, qsizetype at)
    {
        if (w.weight > weight || (w.weight == weight && (w.len > len || (w.len == len && at < start)))) {
            weight = w.weight;
            len = w.len;
            start = at;
            return true;
        }
        return false;
    }
};

template <bool Other> struct Found {
    const Automaton& a;
    const char16_t* lower;
    qsizetype n;
    // The words taken so far, kept where the pass gives them (no copy at
    // its end); the rest of what tells the best ones here.
    AsciiNameScan& out;
    BestKeyword keyword;
    // (Kept by the pass over a folded name only: the other has no Arabic
    // keyword to tell, and sets nothing up for it.)
    struct NoKeyword { };
    [[no_unique_address]] std::conditional_t<Other, BestKeyword, NoKeyword> arabicKeyword;
    qsizetype tokenStart = -1;
    int tokenLen = 0;

    Found(const Automaton& automaton, const char16_t* text, qsizetype size, AsciiNameScan& scan)
        : a(automaton)
        , lower(text)
        , n(size)
        , out(scan)
    {
        out = AsciiNameScan {};
    }
    void take(const Word& w, qsizetype start)
    {
        switch (w.kind) {
        case Word::Keyword:
            if (keyword.take(w, start))
                out.keywordRow = w.ref;
            if constexpr (Other) {
                if (w.arabicWorld && arabicKeyword.take(w, start))
                    out.arabicKeywordRow = w.ref;
            }
            break;
        case Word::Token:
            if (tokenStart < 0 || start < tokenStart || (start == tokenStart && w.len > tokenLen)) {
                out.token = &tokenCodes()[w.ref].second;
                out.tokenInArabicWorld = w.arabicWorld;
                tokenStart = start;
                tokenLen = w.len;
            }
            break;
        case Word::Genre:
            if (out.genre < 0 || w.ref < out.genre)
                out.genre = w.ref;
            break;
        case Word::Delimiter:
            delimiterAt(start);
            break;
        }
    }
    [[gnu::always_inline]] void delimiterAt(qsizetype i)
    {
        out.delimiter = true;
        // Only before a letter or a blank can a code follow (most delimiters
        // are followed by neither: "(720p)").
        if (i >= 128 || i + 1 >= n)
            return;
        const char16_t next = lower[i + 1];
        if (char16_t(next - u'a') < 26 || isEcmaSpace(next))
            codeMayFollow(i);
    }
    // A delimiter at i that a letter or a blank follows: its place is kept
    // where blanks, two to four letters, blanks and a close delimiter follow
    // it (the form of a code between delimiters; "[Not 24/7]" is none).
    [[gnu::noinline]] void codeMayFollow(qsizetype i)
    {
        qsizetype a = i + 1;
        while (a < n && isEcmaSpace(lower[a]))
            ++a;
        // (At most five letters are read: a sixth would not change it.)
        const qsizetype most = std::min<qsizetype>(n - a, 5);
        qsizetype run = 0;
        while (run < most && char16_t(lower[a + run] - u'a') < 26)
            ++run;
        if (run < 2 || run > 4)
            return;
        qsizetype b = a + run;
        while (b < n && isEcmaSpace(lower[b]))
            ++b;
        if (b < n) {
            const char16_t c = lower[b];
            if (c == u'|' || c == u']' || c == u')' || c == u':')
                out.delimiterPlaces[i >> 6] |= std::uint64_t(1) << (i & 63);
        }
    }
    // The words that end at i, where the pass is in state (one where words
    // end): a lone delimiter (the most) taken here.
    [[gnu::always_inline]] void endAt(qsizetype i, Automaton::State state)
    {
        if (state < a.firstWord)
            delimiterAt(i);
        else
            endsAt(i, state);
    }
    // The words anchored at i whose key is key.
    [[gnu::noinline]] void anchoredAt(qsizetype i, std::uint64_t key)
    {
        const std::uint32_t range = a.rangeOf(key);
        for (const Automaton::OtherWord *o = a.others.data() + (range >> 12), *end = o + (range & 4095);
             o != end; ++o) {
            const qsizetype start = i - o->anchor, len = o->word.len;
            if (start < 0 || start + len > n)
                continue;
            // The key holds the anchor and the (up to) two units after it:
            // the units before and after those are compared.
            const char16_t *k = o->text.data(), *t = lower + start;
            const qsizetype anchor = o->anchor;
            qsizetype m = 0;
            while (m < anchor && t[m] == k[m])
                ++m;
            if (m < anchor)
                continue;
            m = std::min<qsizetype>(anchor + 3, len);
            while (m < len && t[m] == k[m])
                ++m;
            if (m < len)
                continue;
            if (o->word.whole
                && ((start > 0 && isWordChar(lower[start - 1]))
                    || (start + len < n && isWordChar(lower[start + len]))))
                continue;
            take(o->word, start);
        }
    }
    // The words that end at i, where the pass is in state (one where words
    // end).
    [[gnu::noinline]] void endsAt(qsizetype i, Automaton::State state)
    {
        const std::uint64_t r = a.endsOf[state - a.firstEnd];
        for (const Word *w = a.words.data() + std::uint32_t(r), *end = a.words.data() + (r >> 32); w != end;
             ++w) {
            const qsizetype start = i + 1 - w->len;
            // (Where the word ends is looked at only for a whole word: most
            // words that end are delimiters and genre words.)
            if (w->whole
                && ((i + 1 < n && isWordChar(lower[i + 1])) || (start > 0 && isWordChar(lower[start - 1]))))
                continue;
            take(*w, start);
        }
    }
};

// The pass itself. Other: the text may hold units outside ASCII (none of
// the automaton's: it starts again after one), where the words with such
// units are looked for by their anchor.
// The names the pass reads as two chains of steps.
constexpr qsizetype kSplitFrom = 8, kSplitTo = 128;

template <bool Other>
[[gnu::always_inline]] inline void scanUnits(
    const Automaton& a, const char16_t* lower, qsizetype n, AsciiNameScan& scan)
{
    using State = Automaton::State;
    constexpr State root = 0;
    const State endsFrom = a.firstEnd; // the states from here on are where words end
    const State* const* const columnOf = a.columnOf.data();
    Found<Other> found(a, lower, n, scan);
    const auto step = [&](State state, qsizetype i) { return columnOf[lower[i]][state]; };
    if (!Other && n >= kSplitFrom && n <= kSplitTo) {
        // Two chains of steps at once, each one load a step: the first from
        // the start, the second from the root again at place s. The second
        // soon is in the state the first has at the same place (where the
        // state's text is no longer than what the second has read), and
        // from there on both are the same: the first stops at the first
        // place where they meet, and the words after that place are the
        // second's. Where they never meet the first reads the whole name.
        const qsizetype s = (n - 2) / 2;
        State second[kSplitTo]; // the second's state after each place from s on
        // The places where words end (rare): the first's with their states,
        // the second's.
        qsizetype firstEnds[kSplitTo], secondEnds[kSplitTo];
        State firstStates[kSplitTo];
        int firstEndCount = 0, secondEndCount = 0;
        State x = root, y = root;
        for (qsizetype i = 0; i < s; ++i) {
            x = step(x, i);
            y = step(y, s + i);
            second[s + i] = y;
            if (x >= endsFrom) [[unlikely]] {
                firstEnds[firstEndCount] = i;
                firstStates[firstEndCount++] = x;
            }
            if (y >= endsFrom) [[unlikely]]
                secondEnds[secondEndCount++] = s + i;
        }
        qsizetype i = s, j = 2 * s, met = -1;
        for (; j < n; ++i, ++j) {
            x = step(x, i);
            y = step(y, j);
            second[j] = y;
            if (x >= endsFrom) [[unlikely]] {
                firstEnds[firstEndCount] = i;
                firstStates[firstEndCount++] = x;
            }
            if (y >= endsFrom) [[unlikely]]
                secondEnds[secondEndCount++] = j;
            if (x == second[i]) {
                met = i;
                ++j;
                break;
            }
        }
        if (met < 0) {
            for (; i < n; ++i) {
                x = step(x, i);
                if (x >= endsFrom) [[unlikely]] {
                    firstEnds[firstEndCount] = i;
                    firstStates[firstEndCount++] = x;
                }
                if (x == second[i]) {
                    met = i;
                    break;
                }
            }
        }
        for (int k = 0; k < firstEndCount; ++k)
            [[unlikely]] found.endAt(firstEnds[k], firstStates[k]);
        if (met >= 0) {
            for (int k = 0; k < secondEndCount; ++k)
                if (secondEnds[k] > met) [[unlikely]]
                    found.endAt(secondEnds[k], second[secondEnds[k]]);
            for (; j < n; ++j) {
                y = step(y, j);
                if (y >= endsFrom) [[unlikely]]
                    found.endAt(j, y);
            }
        }
    } else if constexpr (Other) {
        // The end mark after the name is outside ASCII: the test for such
        // a unit is the test for the end too.
        Q_ASSERT(lower[n] == Automaton::kEnd);
        State state = root;
        // (By a pointer alone: the place is worked out where words end.)
        const char16_t* const end = lower + n;
        const char16_t anchorEndsBelow = a.anchorEndsBelow;
        for (const char16_t* p = lower;; ++p) {
            const char16_t c = *p;
            if (c < 0x80) [[likely]] {
                state = columnOf[c][state];
                if (state >= endsFrom) [[unlikely]]
                    found.endAt(p - lower, state);
                continue;
            }
            if (p >= end)
                break;
            const auto i = [&] { return p - lower; };
            state = root;
            // The words that go on after their anchor, by the anchor and the
            // unit after it first (most pairs begin none).
            if (p + 1 < end) [[likely]] {
                const char16_t next1 = p[1];
                const std::uint32_t pair = Automaton::pairBit(c, next1);
                if (Automaton::bitAt(a.pairStarts, pair)) {
                    // (The end mark where the name ends after next1.)
                    const char16_t next2 = p[2];
                    const std::uint64_t key = Automaton::keyOf(c, next1, next2);
                    // (Where next2 is not the end mark the unit after it is
                    // in the name or is the end mark.)
                    if (a.mayAnchorAt(lower, i(), key)
                        && (next2 == Automaton::kEnd || a.mayGoOnWith(key, p[3])))
                        found.anchoredAt(i(), key);
                    // Those that end one unit after their anchor.
                    if (next2 != Automaton::kEnd && Automaton::bitAt(a.pairEnds, pair)) {
                        const std::uint64_t shorter = Automaton::keyOf(c, next1, Automaton::kEnd);
                        if (a.mayAnchorAt(lower, i(), shorter))
                            found.anchoredAt(i(), shorter);
                    }
                }
            }
            // Those that end at their anchor.
            if (c < anchorEndsBelow && Automaton::bitAt(a.anchorEnds, c)) {
                const std::uint64_t key = Automaton::keyOf(c, Automaton::kEnd, Automaton::kEnd);
                if (a.mayAnchorAt(lower, i(), key))
                    found.anchoredAt(i(), key);
            }
        }
    } else {
        State state = root;
        for (qsizetype i = 0; i < n; ++i) {
            state = step(state, i);
            if (state >= endsFrom) [[unlikely]]
                found.endAt(i, state);
        }
    }
}

} // namespace

bool scanAsciiName(const char16_t* lower, qsizetype n, AsciiNameScan& scan)
{
    const Automaton& a = automaton();
    if (!a.ok)
        return false;
    scanUnits<false>(a, lower, n, scan);
    return true;
}

bool scanFoldedName(const char16_t* folded, qsizetype n, AsciiNameScan& scan)
{
    const Automaton& a = automaton();
    if (!a.ok || !a.foldedScanOk)
        return false;
    scanUnits<true>(a, folded, n, scan);
    return true;
}

} // namespace vexo
