#!/usr/bin/env python3
"""Raw M3U parse side by side: ours (bench_content --raw) and the two
JavaScript parsers in bench/peers (installed at their fixed versions into a
scratch folder with npm), on every file given and on generated lists.

    bench/side_by_side.py [--build DIR] [--scratch DIR] [--sizes 10000,100000,600000]
                          [--heavy 500,5000,100000] [--collection 50,200,500,2000,10000]
                          [--bare 2000] [--ids 2000] [--scripts 2000]
                          [--no-corpus] [--cpu N] [--rounds N] [FILE...]

Each parser is timed at its best of several runs over the text in memory
(ours from the UTF-8 bytes, the peers from the decoded string). Prints one
table: entries, entries/s of each (by the entries each reports), and the
ratio of the faster peer's time to ours.

Ours and the peers take turns (--rounds, 3 by default), each keeping its
best time per file, and both sides run pinned to the same CPU (--cpu, by
default the first one this process may use), so a virtual CPU that its host
runs slower, or a busy one, slows both alike instead of one side at random.
"""
import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run_json_lines(cmd, env=None, cpu=None):
    pin = (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, env=env, text=True, preexec_fn=pin).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--scratch", default=None, help="scratch folder (default: BUILD/bench-peers)")
    ap.add_argument("--sizes", default="10000,100000,600000", help="panel-style generated lists")
    ap.add_argument("--heavy", default="500,5000,100000", help="attribute-heavy generated lists")
    ap.add_argument(
        "--collection", default="50,200,500,2000,10000", help="generated lists in the collections' three-attribute form"
    )
    ap.add_argument(
        "--bare",
        default="2000",
        help="lists of the collections' titles and addresses with no attribute (#EXTINF:-1,Title), "
        "made from the collection list of the same size",
    )
    ap.add_argument(
        "--ids",
        default="2000",
        help="lists of the collections' entries with their tvg-id alone (the form of the collections' "
        "per-country stream lists: no group, no logo), made from the collection list of the same size",
    )
    ap.add_argument(
        "--scripts",
        default="2000",
        help="lists of the collections' entries with titles in Arabic and in Cyrillic script, with their "
        "groups and without any attribute, made from the collection list of the same size",
    )
    ap.add_argument("--no-corpus", action="store_true", help="leave out ../shared/corpus/m3u")
    ap.add_argument("--cpu", type=int, default=None, help="the CPU both sides run on (default: the first allowed)")
    ap.add_argument("--rounds", type=int, default=3, help="turns of ours and the peers, best of all per file")
    args = ap.parse_args()
    cpu = args.cpu if args.cpu is not None else min(os.sched_getaffinity(0))

    bench = os.path.join(args.build, "bench", "content", "bench_content")
    if not os.path.exists(bench):
        sys.exit(f"{bench} is missing: cmake --build {args.build} --target bench_content")
    scratch = args.scratch or os.path.join(args.build, "bench-peers")
    os.makedirs(scratch, exist_ok=True)

    # The peers at the versions in bench/peers/package.json.
    for name in ("package.json", "peer_parse.mjs"):
        shutil.copy(os.path.join(HERE, "peers", name), os.path.join(scratch, name))
    if not os.path.isdir(os.path.join(scratch, "node_modules", "@iptv", "playlist")) or not os.path.isdir(
        os.path.join(scratch, "node_modules", "iptv-playlist-parser")
    ):
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--no-package-lock"], cwd=scratch, check=True)

    files = list(args.files)
    if not args.no_corpus:
        corpus = os.path.join(ROOT, "..", "shared", "corpus", "m3u")
        if os.path.isdir(corpus):
            files += sorted(os.path.join(corpus, f) for f in os.listdir(corpus) if f.endswith((".m3u", ".m3u8")))
    lists = os.path.join(scratch, "lists")
    os.makedirs(lists, exist_ok=True)
    for kind, flag, sizes in (
        ("panel", "--write", args.sizes),
        ("heavy", "--write-heavy", args.heavy),
        ("collection", "--write-collection", args.collection),
    ):
        for n in [s for s in sizes.split(",") if s]:
            path = os.path.join(lists, f"{kind}_{n}.m3u")
            if not os.path.exists(path):
                subprocess.run([bench, flag, n, path], check=True)
            files.append(path)
    def collection_lines(n):
        # The lines of the collection list of n entries (written if missing).
        source = os.path.join(lists, f"collection_{n}.m3u")
        if not os.path.exists(source):
            subprocess.run([bench, "--write-collection", n, source], check=True)
        with open(source, encoding="utf-8") as f:
            return f.read().split("\n")

    def derived(kind, sizes, keep_id):
        for n in [s for s in sizes.split(",") if s]:
            path = os.path.join(lists, f"{kind}_{n}.m3u")
            if not os.path.exists(path):
                lines = collection_lines(n)
                out = ["#EXTM3U"]
                for line in lines:
                    if line.startswith("#EXTINF"):
                        # The title follows the comma after the last attribute.
                        title = line.split('",', 1)[1] if '",' in line else line.split(",", 1)[1]
                        head = "#EXTINF:-1"
                        if keep_id:
                            m = re.search(r'tvg-id="([^"]*)"', line)
                            head += f' tvg-id="{m.group(1) if m else ""}"'
                        out.append(head + "," + title)
                    elif line and not line.startswith("#"):
                        out.append(line)
                with open(path, "w", encoding="utf-8") as f:
                    f.write("\n".join(out) + "\n")
            files.append(path)

    derived("bare", args.bare, False)
    derived("ids", args.ids, True)

    # Titles of one to three words of a script, some with a picture size or
    # a stream note after them, drawn the same way every time.
    script_words = {
        "arabic": "قناة الجزيرة الرياضية الأولى أفلام مسلسلات أخبار دراما كرتون السعودية مصر المغرب".split(),
        "cyrillic": "Первый канал Россия Спорт Кино Новости Мир ТНТ Пятница Дом".split(),
    }
    script_notes = ["", " HD", " (720p)", " FHD"]

    def scripted(kind, script, sizes, keep_attributes):
        for n in [s for s in sizes.split(",") if s]:
            path = os.path.join(lists, f"{kind}_{n}.m3u")
            if not os.path.exists(path):
                lines = collection_lines(n)
                pick = random.Random(1)
                words = script_words[script]
                out = []
                for line in lines:
                    if line.startswith("#EXTINF"):
                        head = line.rsplit(",", 1)[0] if keep_attributes else "#EXTINF:-1"
                        title = " ".join(pick.choice(words) for _ in range(pick.randint(1, 3)))
                        out.append(head + "," + title + pick.choice(script_notes))
                    else:
                        out.append(line)
                with open(path, "w", encoding="utf-8") as f:
                    f.write("\n".join(out).rstrip("\n") + "\n")
            files.append(path)

    scripted("arabic_grouped", "arabic", args.scripts, True)
    scripted("cyrillic_grouped", "cyrillic", args.scripts, True)
    scripted("arabic_bare", "arabic", args.scripts, False)
    scripted("cyrillic_bare", "cyrillic", args.scripts, False)

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    # Ours and the peers take turns, round after round, and each keeps its
    # best time per file: a virtual CPU whose speed drifts over minutes then
    # slows both sides alike instead of whichever ran in the slow minutes.
    ours = {}
    peers = {}

    def keep_best(table, r):
        if r["file"] not in table or r["seconds"] < table[r["file"]]["seconds"]:
            table[r["file"]] = r

    for _ in range(max(1, args.rounds)):
        for r in run_json_lines([bench, "--raw"] + files, env, cpu):
            keep_best(ours, r)
        for r in run_json_lines(
            ["node", "--max-old-space-size=8192", os.path.join(scratch, "peer_parse.mjs")] + files, cpu=cpu
        ):
            # Per file, each peer's best (keyed by the peer's name).
            keep_best(peers.setdefault(r["file"], {}), dict(r, file=r["peer"]))

    names = ["@iptv/playlist", "iptv-playlist-parser"]
    print(f"both sides on CPU {cpu}, best of {max(1, args.rounds)} rounds each\n")
    head = f"{'file':<44} {'entries':>8} {'MB':>7} {'ours/s':>12} " + " ".join(f"{n + '/s':>24}" for n in names)
    print(head + f" {'ratio':>7}")
    print("-" * len(head + "        "))
    worst = None
    for f in files:
        o = ours.get(f)
        if not o:
            continue
        rate = o["entries"] / o["seconds"] if o["seconds"] > 0 else 0
        prates = []
        ptimes = []
        for n in names:
            p = peers.get(f, {}).get(n)
            prates.append(p["entries"] / p["seconds"] if p and p["seconds"] > 0 else 0)
            if p:
                ptimes.append(p["seconds"])
        # The same text: the ratio is the faster peer's time over ours (each
        # parser's entries/s counts the entries that parser reports).
        ratio = min(ptimes) / o["seconds"] if ptimes and o["seconds"] > 0 else float("inf")
        worst = ratio if worst is None else min(worst, ratio)
        cells = " ".join(f"{r:>24,.0f}" for r in prates)
        print(f"{os.path.basename(f):<44} {o['entries']:>8} {o['bytes'] / 1048576:>7.1f} {rate:>12,.0f} {cells} {ratio:>6.1f}x")
    if worst is not None:
        print(f"\nlowest ratio to the faster peer: {worst:.1f}x")


if __name__ == "__main__":
    main()
