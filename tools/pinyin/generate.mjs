#!/usr/bin/env node
// Writes src/reference/pinyin_tables.cpp: the syllable table and the dense reading index of
// every GBK Chinese character, read from the Unihan database of Debian's unicode-data package.
//
//   node tools/pinyin/generate.mjs [UNIHAN_FOLDER] > src/reference/pinyin_tables.cpp
//
// UNIHAN_FOLDER defaults to /usr/share/unicode. A summary goes to stderr. The build never runs
// this; the generated file is committed.

import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';

const folder = process.argv[2] ?? '/usr/share/unicode';
const LEAD_FIRST = 0x81;
const LEAD_COUNT = 126;
const TRAIL_FIRST = 0x40;
const TRAIL_COUNT = 191;
const MAX_LETTERS = 6;

// Readings fixed by the program whatever the data says: characters with several readings get
// the one that business names use, and a few characters get readings the data lacks.
const FIXED_READINGS = new Map([
    [0xb0a1, 'a'], // 啊
    [0xd6d0, 'zhong'], // 中
    [0xb9fa, 'guo'], // 国
    [0xd6d8, 'zhong'], // 重
    [0xb3a4, 'zhang'], // 长
    [0xd0d0, 'hang'], // 行
    [0xcfc3, 'sha'], // 厦
    [0xb3af, 'chao'], // 朝
    [0xc0d6, 'le'], // 乐
    [0xb5a5, 'dan'], // 单
    [0xc2c0, 'lv'], // 吕
    [0xc2d4, 'lue'], // 略
    [0x8140, 'yu'], // 丂
    [0x8166, 'kal'], // 乫
    [0x83c4, 'baike'], // 兡
    [0xad99, 'qianwa'], // 瓩
]);

// The GBK Chinese character ranges; every code in them gets a reading, every other code none.
function isChineseCode(lead, trail) {
    if (trail === 0x7f)
        return false;
    if (lead >= 0x81 && lead <= 0xa0)
        return true;
    if ((lead >= 0xaa && lead <= 0xaf) || (lead >= 0xf8 && lead <= 0xfd))
        return trail <= 0xa0;
    if (lead >= 0xb0 && lead <= 0xf7)
        return !(lead === 0xd7 && trail >= 0xfa); // 0xD7FA-0xD7FE are unassigned
    return false;
}

function readUnihan(name) {
    let file = path.join(folder, name);
    let text;
    if (existsSync(file)) {
        text = execFileSync('cat', [file], { maxBuffer: 1 << 28 });
    } else {
        file += '.bz2';
        text = execFileSync('bzcat', [file], { maxBuffer: 1 << 28 });
    }
    return text.toString('utf8');
}

function parseFields(text, into) {
    for (const line of text.split('\n')) {
        if (!line.startsWith('U+'))
            continue;
        const [code, key, value] = line.split('\t');
        const cp = parseInt(code.slice(2), 16);
        if (!into.has(cp))
            into.set(cp, {});
        into.get(cp)[key] = value;
    }
}

function unicodeVersion(text) {
    const m = /^# Unicode version: (\S+)/m.exec(text);
    return m ? m[1] : 'unknown';
}

function packageVersion() {
    try {
        return execFileSync('dpkg-query', ['-W', '-f=${Version}', 'unicode-data']).toString();
    } catch {
        return null;
    }
}

// Tone marks dropped, ü written v, except that lüe is written lue as the program always has.
function plainLetters(reading) {
    const letters = reading
        .normalize('NFD')
        .replace(/u\u0308/g, 'v')
        .replace(/[\u0300-\u036f]/g, '')
        .toLowerCase()
        .replace(/^lve$/, 'lue');
    if (!/^[a-z]{1,6}$/.test(letters))
        throw new Error(`reading "${reading}" is not 1 to ${MAX_LETTERS} letters`);
    return letters;
}

// First reading of a dictionary field: "10019.020:tiàn,tiǎn 10020.030:x" gives tiàn.
const firstOfDictionary = (value) => value.split(' ')[0].split(':')[1].split(',')[0];

// Sources of a reading in order of preference; `how` names the field for the summary. The
// Mandarin fields come first, then the readings of other languages for the few characters
// that have no Mandarin one (mostly units of measure and characters of Korean names).
const MANDARIN = [
    { how: 'kMandarin', read: (f) => f.kMandarin?.split(' ')[0] },
    { how: 'kHanyuPinyin', read: (f) => f.kHanyuPinyin && firstOfDictionary(f.kHanyuPinyin) },
    { how: 'kXHC1983', read: (f) => f.kXHC1983 && firstOfDictionary(f.kXHC1983) },
    { how: 'kTGHZ2013', read: (f) => f.kTGHZ2013 && firstOfDictionary(f.kTGHZ2013) },
    { how: 'kHanyuPinlu', read: (f) => f.kHanyuPinlu?.split('(')[0] },
];
const OTHER = [
    { how: 'kCantonese', read: (f) => f.kCantonese?.split(' ')[0].replace(/[0-9]/g, '') },
    { how: 'kKorean', read: (f) => f.kKorean?.split(' ')[0] },
];

function readFrom(sources, f) {
    for (const source of sources) {
        const value = source.read(f);
        if (value)
            return { letters: plainLetters(value), how: source.how };
    }
    return null;
}

// A compatibility ideograph reads as the unified one it stands for.
function readingOf(cp, fields) {
    const f = fields.get(cp) ?? {};
    const variant = f.kCompatibilityVariant
        ? fields.get(parseInt(f.kCompatibilityVariant.slice(2), 16)) ?? {}
        : {};
    const viaVariant = (r) => r && { letters: r.letters, how: `kCompatibilityVariant's ${r.how}` };
    return (
        readFrom(MANDARIN, f) ??
        viaVariant(readFrom(MANDARIN, variant)) ??
        readFrom(OTHER, f) ??
        viaVariant(readFrom(OTHER, variant))
    );
}

const readingsText = readUnihan('Unihan_Readings.txt');
const fields = new Map();
parseFields(readingsText, fields);
parseFields(readUnihan('Unihan_IRGSources.txt'), fields);

const decoder = new TextDecoder('gb18030', { fatal: true });
const readingOfCode = new Map();
const fromOtherFields = new Map();
let fixedChanged = 0;
for (let lead = LEAD_FIRST; lead < LEAD_FIRST + LEAD_COUNT; lead++) {
    for (let trail = TRAIL_FIRST; trail < TRAIL_FIRST + TRAIL_COUNT; trail++) {
        if (!isChineseCode(lead, trail))
            continue;
        const code = (lead << 8) | trail;
        const text = decoder.decode(new Uint8Array([lead, trail]));
        const cp = text.codePointAt(0);
        if (!/^\p{Unified_Ideograph}$/u.test(text) && !/^[\uf900-\ufaff]$/u.test(text))
            throw new Error(`0x${code.toString(16)} is not an ideograph`);
        const r = readingOf(cp, fields);
        if (!r)
            throw new Error(`no reading for 0x${code.toString(16)} ${text}`);
        if (r.how !== 'kMandarin')
            fromOtherFields.set(r.how, (fromOtherFields.get(r.how) ?? 0) + 1);
        let letters = r.letters;
        if (FIXED_READINGS.has(code)) {
            if (FIXED_READINGS.get(code) !== letters)
                fixedChanged++;
            letters = FIXED_READINGS.get(code);
        }
        readingOfCode.set(code, letters);
    }
}

const syllables = [...new Set(readingOfCode.values())].sort();
const numberOf = new Map(syllables.map((s, i) => [s, i + 1]));
const index = new Array(LEAD_COUNT * TRAIL_COUNT).fill(0);
for (const [code, letters] of readingOfCode)
    index[((code >> 8) - LEAD_FIRST) * TRAIL_COUNT + ((code & 0xff) - TRAIL_FIRST)] =
        numberOf.get(letters);

const unicode = unicodeVersion(readingsText);
const pkg = packageVersion();
const source = `Unihan ${unicode}` + (pkg ? ` (Debian package unicode-data ${pkg})` : '');
const out = [];
out.push(`// Generated by tools/pinyin/generate.mjs from ${source}; do not edit.`);
out.push('// Regenerate (needs the Debian package unicode-data):');
out.push('//   node tools/pinyin/generate.mjs > src/reference/pinyin_tables.cpp');
out.push('// clang-format off');
out.push('');
out.push('#include "reference/pinyin_tables.h"');
out.push('');
out.push('namespace reference::pinyin {');
out.push('');
out.push(`const int kSyllableCount = ${syllables.length};`);
out.push('');
out.push('const Syllable kSyllables[] = {');
for (const s of syllables) {
    const letters = [...s].map((c) => `'${c}'`).join(',');
    out.push(`    {${s.length}, {${letters}}},`);
}
out.push('};');
out.push('');
out.push('const std::uint16_t kReadingIndex[kLeadCount * kTrailCount] = {');
for (let lead = 0; lead < LEAD_COUNT; lead++) {
    const row = index.slice(lead * TRAIL_COUNT, (lead + 1) * TRAIL_COUNT);
    out.push(`    // lead 0x${(lead + LEAD_FIRST).toString(16).toUpperCase()}`);
    for (let i = 0; i < row.length; i += 16)
        out.push('    ' + row.slice(i, i + 16).join(',') + ',');
}
out.push('};');
out.push('');
out.push('} // namespace reference::pinyin');
process.stdout.write(out.join('\n') + '\n');

const otherTotal = [...fromOtherFields.values()].reduce((a, b) => a + b, 0);
process.stderr.write(
    `${source}: ${readingOfCode.size} characters, ${syllables.length} readings; ` +
        `${otherTotal} read from fields other than kMandarin` +
        (otherTotal ? ` (${[...fromOtherFields].map(([k, v]) => `${k}: ${v}`).join('; ')})` : '') +
        `; ${fixedChanged} fixed readings differ from the data\n`,
);
