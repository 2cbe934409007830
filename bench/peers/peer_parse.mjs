// Parses each file given with both peers, best of several runs, one JSON line per file and peer.
// The runs are bounded as bench_content --raw bounds ours (at least 3, then up to 200 within 2 s),
// so a small file gives each side the same number of runs to warm up in.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { parseM3U } from '@iptv/playlist';
const require = createRequire(import.meta.url);
const ipp = require('iptv-playlist-parser');
const peers = {
  '@iptv/playlist': (t) => parseM3U(t).channels.length,
  'iptv-playlist-parser': (t) => ipp.parse(t).items.length,
};
for (const file of process.argv.slice(2)) {
  const text = readFileSync(file, 'utf8');
  for (const [name, fn] of Object.entries(peers)) {
    let best = Infinity, n = 0, total = 0, runs = 0;
    while (runs < 3 || (runs < 200 && total < 2)) {
      const t0 = process.hrtime.bigint();
      n = fn(text);
      const s = Number(process.hrtime.bigint() - t0) / 1e9;
      best = Math.min(best, s); total += s; ++runs;
    }
    console.log(JSON.stringify({ file, peer: name, entries: n, seconds: best, runs }));
  }
}
