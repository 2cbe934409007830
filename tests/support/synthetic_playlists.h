#pragma once
// Generated playlists for the parser's tests and benchmarks.
#include <QByteArray>

namespace vexo::test {

// A panel-style playlist of n entries: grouped by category, country
// prefixes, live channels with films and series among them, get.php-style
// links.
QByteArray panelPlaylist(int n);

// A playlist of n entries in the style of the big public collections: long
// lists of tvg-* attributes (name, country, language, logo, guide link,
// channel number, time shift), catch-up and user-agent attributes, logos,
// several languages and scripts in the names, #EXTVLCOPT: lines, entries
// ordered by name so that their groups are scattered, some without a group,
// some with the generic "Undefined". The same n and seed give the same text.
QByteArray attributeHeavyPlaylist(int n, unsigned seed = 1);

// A playlist of n entries in the shorter form the big public collections use
// now: three attributes (tvg-id, often empty; tvg-logo, sometimes empty;
// group-title, with "General" and "Undefined" among the most common and
// ";"-joined groups), titles with their quality and notes such as
// "(720p)" and "[Not 24/7]" in several scripts, some #EXTVLCOPT: referrer
// and user-agent lines, entries ordered by name. The same n and seed give
// the same text.
QByteArray collectionPlaylist(int n, unsigned seed = 1);

// A small playlist of the awkward cases a parser can get wrong: CRLF and
// lone CR line ends, a byte-order mark, Unicode white space around titles,
// unclosed quotes, commas and "=" inside values, #EXTGRP:, directives and
// blank lines before the address, entries without address, upper-case keys,
// duplicate keys, Arabic and other kind words, generic and numeric groups.
QByteArray awkwardPlaylist();

} // namespace vexo::test
