#!/usr/bin/env python3
"""Generates the country table of the name classifier.

Inputs (in this folder):
  rows.tsv            the table's rows in order: code, display name, weight,
                      short tokens, alias codes
  keywords_fixed.tsv  rows whose keyword lists are fixed as they stand
  keywords_extra.txt  hand-written demonyms, language names and IPTV spellings
  endonyms.tsv        rows' own languages, whose names of the row are added
  places.tsv          territories, subdivisions and official names added to rows
  blocklist.txt       keywords never emitted by the generated part, everywhere
                      or in one row
and the country and subdivision names of Debian's iso-codes package in many languages
(/usr/share/iso-codes/json/iso_3166-1.json, iso_3166-2.json and their .mo
catalogues).

Output: src/catalogue/classify/country_table_data.cpp (committed; the build
does not run this script).

Usage: tools/countries/generate_country_table.py [--iso-codes DIR] [--locale DIR]
"""
import argparse
import gettext
import json
import os
import re
import shutil
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
OUT = os.path.join(ROOT, 'src', 'catalogue', 'classify', 'country_table_data.cpp')

# Languages whose names become whole-word keywords, folded to ASCII and, when
# they carry accents or other Latin letters outside a-z, also as written.
LATIN_LANGS = ['fr', 'es', 'pt', 'pt_BR', 'it', 'de', 'tr', 'nl', 'pl', 'sv', 'da', 'nb']
# Languages in other scripts whose names become stem keywords.
CYRILLIC_LANGS = ['ru', 'uk', 'bg', 'sr']
GREEK_LANGS = ['el']
HEBREW_LANGS = ['he']
ARABIC_LANGS = ['ar', 'fa']  # only for rows of the Arabic world

ARABIC_WORLD = set('SY LB IQ EG JO KW AE LY SA QA BH OM YE SD PS TN DZ MA MR SO DJ KM AR IR AF PK KU'.split())

# ISO 3166 alpha-2 -> row code where the table uses another code.
ISO_TO_ROW = {'GB': 'UK', 'AR': 'AG', 'LA': 'LAO', 'AG': 'ATG', 'FM': 'FSM', 'TV': 'TUV'}

WORD_RE = re.compile(r"^[a-z0-9 .'_\-]+$")
# Whole words as the matcher sees them: its word characters are a-z, 0-9 and
# the Latin letters U+00C0..U+024F without the signs U+00D7 and U+00F7.
LATIN_WORD_RE = re.compile("^[a-z0-9 .'_\\-\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u024f]+$")


def fold(text):
    """Lower case as the matcher folds names: dotted capital I gives plain i,
    final sigma gives sigma."""
    t = text.lower().replace('i\u0307', 'i').replace('\u03c2', '\u03c3')
    return t


ASCII_SPECIAL = {'ı': 'i', 'ł': 'l', 'ø': 'o', 'æ': 'ae', 'ß': 'ss', 'đ': 'd', 'œ': 'oe', 'ð': 'd', 'þ': 'th',
                 'ə': 'a', '’': "'"}


def to_ascii(text):
    t = ''.join(ASCII_SPECIAL.get(c, c) for c in text)
    t = unicodedata.normalize('NFKD', t)
    t = ''.join(c for c in t if not unicodedata.combining(c))
    return t if all(ord(c) < 128 for c in t) else None


def turned_name(name):
    """An iso-codes name turned round for sorting, the way it is written:
    "Korea, Democratic People's Republic of" gives "Democratic People's
    Republic of Korea"; None when the name is not turned round."""
    for comma in (',', '،'):
        if comma in name:
            head, tail = name.split(comma, 1)
            name = re.sub(r'\(.*?\)', ' ', tail + ' ' + head)
            return ' '.join(name.split()).strip()
    return None


def clean_name(name):
    """The short form of an iso-codes name: before the first comma, without
    parenthesised parts."""
    name = re.sub(r'\(.*?\)', ' ', name)
    name = name.split(',')[0].split('،')[0]
    return ' '.join(name.split()).strip()


ARABIC_MARKS = re.compile('[\u064b-\u065f\u0670\u0640]')


def arabic_stems(name):
    n = ARABIC_MARKS.sub('', name)
    out = []
    if n.startswith('ال') and len(n) > 4:
        n = n[2:]
    out.append(n)
    plain = n.replace('أ', 'ا').replace('إ', 'ا').replace('آ', 'ا')
    if plain != n:
        out.append(plain)
    return [x for x in out if len(x) >= 3]


CYR_TAIL = set('аяиыеоийьєіу')
GREEK_TAIL = set('αηοιυεσάήόίύέ')


def truncated_stem(name, tail):
    """The name without its ending vowels, its last word kept at four letters
    or more ("южная корея" gives "южная коре", not "южная кор", which would
    find Korea in "Южная Корсика")."""
    n = fold(name)
    while len(n.split(' ')[-1]) > 4 and n[-1] in tail:
        n = n[:-1]
    return n if len(n) >= 4 else None


def script_of(text):
    """The script of a name: 'cyrillic', 'greek', 'arabic', 'latin' (every
    letter Latin) or 'other'."""
    letters = [c for c in text if c.isalpha()]
    if any('\u0400' <= c <= '\u052f' for c in letters):
        return 'cyrillic'
    if any('\u0370' <= c <= '\u03ff' for c in letters):
        return 'greek'
    if any('\u0600' <= c <= '\u06ff' or '\u0750' <= c <= '\u077f' for c in letters):
        return 'arabic'
    if all(unicodedata.name(c, '').startswith('LATIN') for c in letters):
        return 'latin'
    return 'other'


def read_tsv(path):
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line and not line.startswith('#'):
                yield line.split('\t')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--iso-codes', default='/usr/share/iso-codes/json')
    ap.add_argument('--locale', default='/usr/share/locale')
    args = ap.parse_args()

    rows = []
    for f in read_tsv(os.path.join(HERE, 'rows.tsv')):
        code, name, weight, tokens, aliases = (f + [''] * 5)[:5]
        rows.append({'code': code, 'name': name, 'weight': int(weight),
                     'tokens': [t for t in tokens.split(',') if t],
                     'aliases': [a for a in aliases.split(',') if a],
                     'words': [], 'stems': []})
    by_code = {r['code']: r for r in rows}

    fixed = set()
    for code, kind, kw in read_tsv(os.path.join(HERE, 'keywords_fixed.tsv')):
        fixed.add(code)
        by_code[code]['words' if kind == 'word' else 'stems'].append(kw)

    own_langs = {}
    for code, langs in read_tsv(os.path.join(HERE, 'endonyms.tsv')):
        if code not in by_code or code in fixed:
            sys.exit('endonyms.tsv: %s is no row with a generated list' % code)
        own_langs[code] = [l for l in langs.split(',') if l]

    # Blocked everywhere, or, as "CODE: keyword", only in that row.
    blocked = set()
    blocked_in = set()
    with open(os.path.join(HERE, 'blocklist.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            m = re.match(r'^([A-Z0-9]{2,4}):\s*(.+)$', line)
            if m:
                if m.group(1) not in by_code:
                    sys.exit('blocklist.txt: %s is no row' % m.group(1))
                blocked_in.add((m.group(1), fold(m.group(2))))
            else:
                blocked.add(line)

    def add(row, kw, stem, generated, latin_word=False):
        kw = ' '.join(fold(kw).split())
        if not kw or (generated and (kw in blocked or (row['code'], kw) in blocked_in)):
            return
        if not stem and not (LATIN_WORD_RE if latin_word else WORD_RE).match(kw):
            stem = True
        lst = row['stems'] if stem else row['words']
        if stem and not generated and kw in row['words']:
            # A hand-written stem counts also inside a word, even where the
            # generated part made it a whole word.
            row['words'].remove(kw)
        if kw not in row['words'] and kw not in row['stems']:
            lst.append(kw)

    def add_latin(row, name, generated=True):
        n = fold(clean_name(name))
        if not n:
            return
        a = to_ascii(n)
        if a is not None and a != n:
            # A name with accents is a stem, so that its inflected forms count
            # too ("Azerbejdżanu"); a short one is a whole word like its ASCII
            # form: as a stem, the Spanish "omán" would find Oman inside the
            # Hungarian "román" (Romanian).
            if len(n) >= 4:
                add(row, n, len(n) > 5, generated, latin_word=True)
        if a is not None and len(a) >= 4:
            add(row, a, False, generated)

    # Generated keywords from iso-codes.
    iso = json.load(open(os.path.join(args.iso_codes, 'iso_3166-1.json'), encoding='utf-8'))['3166-1']
    catalogues = {}
    for lang in LATIN_LANGS + CYRILLIC_LANGS + GREEK_LANGS + HEBREW_LANGS + ARABIC_LANGS:
        p = os.path.join(args.locale, lang, 'LC_MESSAGES', 'iso_3166-1.mo')
        if os.path.exists(p):
            with open(p, 'rb') as f:
                catalogues[lang] = gettext.GNUTranslations(f)
        else:
            print('warning: no catalogue for', lang, file=sys.stderr)
    own_catalogues = {}
    for lang in sorted({l for langs in own_langs.values() for l in langs}):
        p = os.path.join(args.locale, lang, 'LC_MESSAGES', 'iso_3166-1.mo')
        if os.path.exists(p):
            with open(p, 'rb') as f:
                own_catalogues[lang] = gettext.GNUTranslations(f)
        else:
            print('warning: no catalogue for', lang, file=sys.stderr)

    def add_own(row, name):
        """A row's name in one of its own languages."""
        n = clean_name(name)
        kind = script_of(n)
        if kind == 'latin':
            add_latin(row, n)
        elif kind in ('cyrillic', 'greek'):
            s = truncated_stem(n, CYR_TAIL if kind == 'cyrillic' else GREEK_TAIL)
            if s:
                add(row, s, True, True)
        elif kind == 'arabic':
            for s in arabic_stems(n):
                add(row, s, True, True)
        elif len(n) >= 2:
            add(row, n, True, True)

    def add_translation(row, lang, n):
        """One name of a row in one of the table's languages."""
        if lang in LATIN_LANGS:
            add_latin(row, n)
        elif lang in ARABIC_LANGS:
            if row['code'] in ARABIC_WORLD:
                for s in arabic_stems(n):
                    add(row, s, True, True)
        elif lang in HEBREW_LANGS:
            if len(n) >= 3:
                add(row, n, True, True)
        else:
            s = truncated_stem(n, CYR_TAIL if lang in CYRILLIC_LANGS else GREEK_TAIL)
            if s:
                add(row, s, True, True)

    def add_names(row, msgids, cats):
        """Names of an iso-codes entry and their translations in the table's
        languages: the short form, and a name turned round for sorting also
        the way it is written."""
        for m in msgids:
            add_latin(row, m)
            if turned_name(m):
                add_latin(row, turned_name(m))
        for lang, cat in cats.items():
            for m in msgids:
                tr = cat.gettext(m)
                if tr == m and lang != 'en':
                    continue
                add_translation(row, lang, clean_name(tr))
                if turned_name(tr):
                    add_translation(row, lang, turned_name(tr))

    for entry in iso:
        code = ISO_TO_ROW.get(entry['alpha_2'], entry['alpha_2'])
        row = by_code.get(code)
        if row is None or code in fixed:
            continue
        msgids = [entry['name']] + ([entry['common_name']] if 'common_name' in entry else [])
        add_names(row, msgids, catalogues)
        for lang in own_langs.get(code, []):
            cat = own_catalogues.get(lang)
            for m in msgids if cat else []:
                tr = cat.gettext(m)
                if tr != m:
                    add_own(row, tr)
    # Every row not fixed gets its display name.
    for row in rows:
        if row['code'] not in fixed:
            add_latin(row, row['name'])

    # Places whose names would otherwise be read as another country: a
    # territory or a subdivision gets its names added to its own row, a
    # country its official names, so that the longer name wins.
    iso2 = {e['code']: e for e in
            json.load(open(os.path.join(args.iso_codes, 'iso_3166-2.json'), encoding='utf-8'))['3166-2']}
    iso1 = {e['alpha_2']: e for e in iso}
    catalogues2 = {}
    for lang in catalogues:
        p = os.path.join(args.locale, lang, 'LC_MESSAGES', 'iso_3166-2.mo')
        if os.path.exists(p):
            with open(p, 'rb') as f:
                catalogues2[lang] = gettext.GNUTranslations(f)
    for place, code in read_tsv(os.path.join(HERE, 'places.tsv')):
        row = by_code.get(code)
        if row is None or code in fixed:
            sys.exit('places.tsv: %s is no row with a generated list' % code)
        if place in iso1:
            e = iso1[place]
            add_names(row, [e[k] for k in ('name', 'common_name', 'official_name') if k in e], catalogues)
        elif place in iso2:
            add_names(row, [iso2[place]['name']], catalogues2)
        else:
            sys.exit('places.tsv: %s is no iso-codes entry' % place)

    # Hand-written extras.
    with open(os.path.join(HERE, 'keywords_extra.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            code, rest = line.split(':', 1)
            row = by_code[code.strip()]
            if row['code'] in fixed:
                sys.exit('keywords_extra.txt: %s has a fixed list' % code)
            stem = False
            for part in rest.split(','):
                part = part.strip()
                if part.startswith('stem:'):
                    stem = True
                    part = part[5:].strip()
                if part:
                    add(row, part, stem, False)

    write(rows)


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def write(rows):
    total = 0
    out = ['// Generated by tools/countries/generate_country_table.py; do not edit.',
           '// Country rows of the name classifier, in table order. Keyword lists are',
           '// separated by "|".',
           '#include "catalogue/classify/country_table_data.h"',
           '',
           'namespace vexo::classify_data {',
           '',
           'const RawCountryRow kCountryRows[] = {']
    for r in rows:
        for k in r['words'] + r['stems']:
            assert '|' not in k, k
        total += len(r['words']) + len(r['stems'])
        out.append('    {%s, %s, %d,\n     %s,\n     %s,\n     %s, %s},' % (
            cstr(r['code']), cstr(r['name']), r['weight'],
            cstr('|'.join(r['words'])), cstr('|'.join(r['stems'])),
            cstr('|'.join(r['tokens'])), cstr('|'.join(r['aliases']))))
    out += ['};', '',
            'const int kCountryRowCount = sizeof(kCountryRows) / sizeof(kCountryRows[0]);',
            '', '}  // namespace vexo::classify_data', '']
    with open(OUT, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))
    if shutil.which('clang-format'):
        subprocess.run(['clang-format', '-i', OUT], cwd=ROOT, check=True)
    print('wrote %s: %d rows, %d keywords' % (os.path.relpath(OUT, ROOT), len(rows), total))


if __name__ == '__main__':
    main()
