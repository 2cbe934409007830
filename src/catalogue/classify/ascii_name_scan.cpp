#include "catalogue/classify/ascii_name_scan.h"

#include "catalogue/classify/category_naming.h"
#include "catalogue/classify/country_detection.h"
#include "catalogue/classify/text_scan.h"
#include "core/base/prefault.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

namespace {

// A word of one of the three kinds, as the automaton reports it where it
// ends.
struct Word {
    enum Kind : std::uint8_t { Keyword, Token, Genre, Delimiter };
    Kind kind;
    bool whole; // a keyword that must stand as a word of its own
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
    std::vector<std::uint16_t> next;
    // The words that end at each state, as a range of words: the state's
    // own in the order they were added, then those of its links.
    struct Range {
        std::uint32_t from = 0, to = 0;
    };
    std::vector<Range> endingAt;
    std::vector<Word> words;

    Automaton()
    {
        std::vector<std::pair<std::string, Word>> all;
        const auto add = [&](const QString& text, Word w) {
            if (text.isEmpty() || !isAsciiText(text) || text.size() > 0xFFFF)
                return;
            w.len = std::uint16_t(text.size());
            all.push_back({ text.toStdString(), w });
        };
        // Keywords in table order, each row's whole-word keywords before its
        // others: of two equal keywords the first one found wins.
        const auto& rows = countryTable();
        for (int r = 0; r < int(rows.size()); ++r) {
            for (const QString& k : rows[size_t(r)].wordKeywords)
                add(k, { Word::Keyword, true, 0, rows[size_t(r)].weight, r });
            for (const QString& k : rows[size_t(r)].stemKeywords)
                add(k, { Word::Keyword, false, 0, rows[size_t(r)].weight, r });
        }
        // Code tokens are compared with the upper-case name: one with a
        // lower-case letter never matches, the others match the lower-case
        // name in lower case.
        const auto& tokens = tokenCodes();
        for (int i = 0; i < int(tokens.size()); ++i) {
            const QString& t = tokens[i].first;
            if (t.size() < 3 || t != t.toUpper())
                continue;
            add(t.toLower(), { Word::Token, true, 0, 0, i });
        }
        const auto& genres = groupGenreKeywords();
        for (int g = 0; g < int(genres.size()); ++g)
            for (const QString& k : genres[g].second)
                add(k, { Word::Genre, false, 0, 0, g });
        for (const char16_t c : { u'|', u'[', u'(', u':' })
            add(QString(QChar(c)), { Word::Delimiter, false, 0, 0, 0 });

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
        next.reserve((chars + 1) * C);
        prefaultMemory(next.data(), next.capacity() * sizeof(std::uint16_t));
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
            std::uint16_t* row = next.data() + size_t(s) * C;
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
                row[classTo[to]] = std::uint16_t(to | (ends[to] ? kEnds : 0));
                queue.push_back(to);
            }
        }
        // The words ending at each state, the nearer links' ranges made first.
        endingAt.assign(states, Range {});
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
        ok = true;
    }
};

const Automaton& automaton()
{
    static const Automaton a;
    return a;
}

} // namespace

bool scanAsciiName(const char16_t* lower, qsizetype n, AsciiNameScan& scan)
{
    const Automaton& a = automaton();
    if (!a.ok)
        return false;
    const std::uint16_t* const next = a.next.data();
    const std::uint32_t C = a.classes;
    int keywordRow = -1, keywordWeight = -1, keywordLen = -1;
    int tokenRef = -1;
    qsizetype tokenStart = -1;
    int tokenLen = 0;
    int genre = -1;
    bool delimiter = false;
    std::uint32_t s = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint16_t e = next[s * C + a.classOf[lower[i]]];
        s = e & Automaton::kState;
        if (!(e & Automaton::kEnds))
            continue;
        // The words that end at i.
        const bool endsWord = i + 1 == n || !isWordChar(lower[i + 1]);
        {
            const Automaton::Range r = a.endingAt[s];
            for (const Word *w = a.words.data() + r.from, *end = a.words.data() + r.to; w != end; ++w) {
                const qsizetype start = i + 1 - w->len;
                if (w->whole && (!endsWord || (start > 0 && isWordChar(lower[start - 1]))))
                    continue;
                switch (w->kind) {
                case Word::Keyword:
                    if (w->weight > keywordWeight || (w->weight == keywordWeight && w->len > keywordLen)) {
                        keywordRow = w->ref;
                        keywordWeight = w->weight;
                        keywordLen = w->len;
                    }
                    break;
                case Word::Token:
                    if (tokenStart < 0 || start < tokenStart || (start == tokenStart && w->len > tokenLen)) {
                        tokenRef = w->ref;
                        tokenStart = start;
                        tokenLen = w->len;
                    }
                    break;
                case Word::Genre:
                    if (genre < 0 || w->ref < genre)
                        genre = w->ref;
                    break;
                case Word::Delimiter:
                    delimiter = true;
                    break;
                }
            }
        }
    }
    scan.keywordRow = keywordRow;
    scan.token = tokenRef >= 0 ? &tokenCodes()[tokenRef].second : nullptr;
    scan.genre = genre;
    scan.delimiter = delimiter;
    return true;
}

} // namespace vexo
