#pragma once
// One pass over a short ASCII name for all the words the name rules look
// for in it: the country keywords, the code tokens of three letters or more
// and the genre keywords.
//
// Channel titles are mostly short ASCII texts, and an entry without a usable
// group is named from its title: looking for every kind of word separately
// walks the title several times with a lookup at every place. Here all the
// ASCII words are states of one automaton (Aho-Corasick, made into a table
// of transitions), so the name is read once, one table step per character,
// and a word is seen where it ends.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace vexo {

// What the pass finds; each part is what the plain search of that kind of
// word over the same text gives. A pass that takes the text sets every
// part, whatever the scan held before.
struct AsciiNameScan {
    // The row of countryTable() whose keyword wins in the lower-case name
    // (as keywordCountryMatch: the highest weight, then the longest keyword,
    // then the first found), -1 for none.
    int keywordRow = -1;
    // The same among the rows of the Arabic world (arabicWorldCodes());
    // found by scanFoldedName only (-1 from scanAsciiName).
    int arabicKeywordRow = -1;
    // The code of the first code token of three letters or more that stands
    // as a word of its own (the longest at the first such place), null for
    // none. Points into tokenCodes().
    const QString* token = nullptr;
    // The place in groupGenreKeywords() of the first genre that has a
    // keyword anywhere in the name, -1 for none.
    int genre = -1;
    // Whether token's code is one of the Arabic world's.
    bool tokenInArabicWorld = false;
    // Whether the name holds one of the delimiters a code may stand between
    // ("|", "[", "(" or ":").
    bool delimiter = false;
    // The places below 128 of those delimiters where a code may stand after
    // them (blanks, two to four letters, blanks and one of the close
    // delimiters "|", "]", ")" or ":"), as bits.
    std::uint64_t delimiterPlaces[2] = {};
};

// lower holds n units below 0x80 (the name in lower case; n at most a few
// hundred). False when the automaton could not be made (never with the
// landed tables); scan is then left as it was.
bool scanAsciiName(const char16_t* lower, qsizetype n, AsciiNameScan& scan);

// The same pass over a folded name that may hold units outside ASCII
// (lower-case as keywordCountryMatch sees it, without U+FFFF; n at most a
// few hundred), with U+FFFF after its last unit (folded[n]) as an end mark:
// the ASCII words as scanAsciiName finds them, each word with units outside
// ASCII looked for only where its first such unit stands, and the keyword
// also among the rows of the Arabic world. The genre is that of the same
// search over the text, which is the lower-case form's for a text without a
// final sigma. False when the words cannot be found this way (a code token
// of three or more with a unit outside ASCII, or a genre keyword with a
// sigma; neither in the landed tables); scan is then left as it was.
bool scanFoldedName(const char16_t* folded, qsizetype n, AsciiNameScan& scan);

} // namespace vexo
