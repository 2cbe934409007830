#include "catalogue/classify/ascii_name_scan.h"

#include "catalogue/classify/category_naming.h"
#include "catalogue/classify/country_detection.h"
#include "catalogue/classify/text_scan.h"

#include <array>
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

// The words as a table of transitions: state × character class -> state.
// A state is the longest word start that the text read so far ends with;
// the states after which some word ends are numbered last, so one compare
// tells whether a step ended any.
struct Automaton {
    bool ok = false;
    std::array<std::uint8_t, 128> classOf {}; // 0: a character of no word
    std::uint32_t classes = 1;
    std::vector<std::uint16_t> next;
    std::uint32_t firstWithWords = 0;
    std::vector<std::uint32_t> wordsFrom; // by state - firstWithWords, one more at the end
    std::vector<Word> words; // the words that end at each such state, the state's own first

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

        for (const auto& [text, w] : all)
            for (char c : text)
                if (!classOf[size_t(c)])
                    classOf[size_t(c)] = std::uint8_t(classes++);
        if (classes > 255)
            return;
        const std::uint32_t C = classes;

        // The trie (0: no child; the root is no one's child).
        std::vector<std::uint32_t> child(C, 0);
        std::vector<std::vector<int>> own(1);
        for (int p = 0; p < int(all.size()); ++p) {
            std::uint32_t s = 0;
            for (char c : all[size_t(p)].first) {
                std::uint32_t& to = child[s * C + classOf[size_t(c)]];
                if (!to) {
                    to = std::uint32_t(own.size());
                    own.emplace_back();
                    child.resize(child.size() + C, 0);
                }
                s = child[s * C + classOf[size_t(c)]];
            }
            own[s].push_back(p);
        }
        const std::uint32_t states = std::uint32_t(own.size());
        if (states > 0xFFFF)
            return;

        // Breadth first: the fallback of a state (the longest proper suffix
        // that is a state) is nearer the root, so its row and its words are
        // complete when the state is reached.
        std::vector<std::uint32_t> fail(states, 0), order;
        order.reserve(states);
        order.push_back(0);
        std::vector<std::vector<int>> ends(states);
        for (size_t at = 0; at < order.size(); ++at) {
            const std::uint32_t s = order[at];
            ends[s] = own[s];
            if (s != 0)
                ends[s].insert(ends[s].end(), ends[fail[s]].begin(), ends[fail[s]].end());
            for (std::uint32_t c = 0; c < C; ++c) {
                std::uint32_t& to = child[s * C + c];
                if (to) {
                    fail[to] = s == 0 ? 0 : child[fail[s] * C + c];
                    order.push_back(to);
                } else {
                    to = s == 0 ? 0 : child[fail[s] * C + c];
                }
            }
        }

        // Numbered again: the states where no word ends first (the root
        // stays 0), then the others.
        std::vector<std::uint32_t> number(states);
        std::uint32_t k = 0;
        for (std::uint32_t s : order)
            if (ends[s].empty())
                number[s] = k++;
        firstWithWords = k;
        for (std::uint32_t s : order)
            if (!ends[s].empty())
                number[s] = k++;
        next.assign(size_t(states) * C, 0);
        for (std::uint32_t s = 0; s < states; ++s)
            for (std::uint32_t c = 0; c < C; ++c)
                next[size_t(number[s]) * C + c] = std::uint16_t(number[child[s * C + c]]);
        std::vector<std::uint32_t> byNumber(states);
        for (std::uint32_t s = 0; s < states; ++s)
            byNumber[number[s]] = s;
        wordsFrom.reserve(states - firstWithWords + 1);
        for (std::uint32_t n = firstWithWords; n < states; ++n) {
            wordsFrom.push_back(std::uint32_t(words.size()));
            for (int p : ends[byNumber[n]])
                words.push_back(all[size_t(p)].second);
        }
        wordsFrom.push_back(std::uint32_t(words.size()));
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
        s = next[s * C + a.classOf[lower[i]]];
        if (s < a.firstWithWords)
            continue;
        // Words that end at i.
        const bool endsWord = i + 1 == n || !isWordChar(lower[i + 1]);
        const Word* w = a.words.data() + a.wordsFrom[s - a.firstWithWords];
        const Word* const end = a.words.data() + a.wordsFrom[s - a.firstWithWords + 1];
        for (; w != end; ++w) {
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
    scan.keywordRow = keywordRow;
    scan.token = tokenRef >= 0 ? &tokenCodes()[tokenRef].second : nullptr;
    scan.genre = genre;
    scan.delimiter = delimiter;
    return true;
}

} // namespace vexo
