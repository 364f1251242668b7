#!/usr/bin/env python3
"""Real-recording benchmark: tesselink-cli against the tools a new user would reach for.

Three recordings of real applications at 1280 x 800 (a terminal session, a long document in
Chromium, a toolkit application), recorded on this machine by record.sh or taken from a folder.
For each: our animation (sheet + animation script) in both sheet kinds, bytes and generation
time, against img2webp -lossless (bytes, time), a 256-colour GIF made by ffmpeg (bytes) and
optipng -o2 of our own PNG sheet (bytes, time); every output frame is checked against the
recording. Then the terminal session at 1x, 3x and 10x its length: time and peak memory.
All ratios come from this one run.

usage: real_recordings.py --cli PATH --verify PATH [--recordings DIR] [--record] [--frames N]
  --recordings DIR  where the recordings are (terminal/, browser/, widgets/, each with
                    manifest.json); missing ones are recorded there first
  --record          record them again even when present
  --frames N        frames of the browser and widget recordings (default 200)
  --terminal-frames N  frames of the terminal session at 1x (default 150; 10x are recorded)
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCALES = (1, 3, 10)


def run(command, **kwargs):
    """Runs a command; gives (seconds, peak resident kilobytes of that process)."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kwargs)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    err = process.stderr.read().decode(errors='replace')
    process.stderr.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f'{command[0]} failed ({process.returncode}): {err.strip()[-2000:]}')
    return seconds, usage.ru_maxrss


def frames_of(manifest):
    with open(manifest) as f:
        return json.load(f)['frames']


def write_manifest(path, frames):
    with open(path, 'w') as f:
        json.dump({'frames': frames}, f)


def record(kind, folder, frames):
    print(f'recording {kind}: {frames} frames ...', flush=True)
    start = time.monotonic()
    subprocess.run(['bash', os.path.join(HERE, 'record.sh'), kind, folder, str(frames)], check=True,
                   stdout=subprocess.DEVNULL)
    print(f'  recorded in {time.monotonic() - start:.0f} s', flush=True)


def ours(cli, manifest, out, sheet, threads=None, plain=False, extra=()):
    page = os.path.join(out, 'anim.html')
    command = [cli, 'generate', manifest, '-o', page, '--id', '1', '--quiet']
    if not plain:
        command += ['--sheet', sheet]
    if threads:
        command += ['--threads', str(threads)]
    command += list(extra)
    seconds, peak = run(command)
    sheet_path = os.path.join(out, 'anim.' + sheet)
    script_path = os.path.join(out, 'anim.js')
    return {'seconds': seconds, 'peak_kb': peak, 'sheet': sheet_path, 'page': page,
            'bytes': os.path.getsize(sheet_path) + os.path.getsize(script_path),
            'sheet_bytes': os.path.getsize(sheet_path)}


def img2webp(folder, frames, out):
    args = ['-lossless']
    for frame in frames:
        args += ['-d', str(frame['duration']), os.path.join(folder, frame['image'])]
    target = os.path.join(out, 'img2webp.webp')
    seconds, _ = run(['img2webp'] + args + ['-o', target])
    return {'seconds': seconds, 'bytes': os.path.getsize(target)}


def gif(folder, frames, out):
    listing = os.path.join(out, 'frames.txt')
    with open(listing, 'w') as f:
        for frame in frames:
            f.write(f"file '{os.path.join(folder, frame['image'])}'\nduration {frame['duration'] / 1000}\n")
        f.write(f"file '{os.path.join(folder, frames[-1]['image'])}'\n")
    target = os.path.join(out, 'ffmpeg.gif')
    seconds, _ = run(['ffmpeg', '-loglevel', 'error', '-y', '-f', 'concat', '-safe', '0', '-i', listing,
                      '-vf', 'split[a][b];[a]palettegen=max_colors=256[p];[b][p]paletteuse', target])
    return {'seconds': seconds, 'bytes': os.path.getsize(target)}


def optipng(sheet, out):
    target = os.path.join(out, 'optipng.png')
    seconds, _ = run(['optipng', '-quiet', '-o2', '-out', target, sheet])
    return {'seconds': seconds, 'bytes': os.path.getsize(target)}


def verify(tool, manifest, result):
    completed = subprocess.run([tool, manifest, result['page']], capture_output=True, text=True)
    if completed.returncode != 0:
        sys.exit(f'reconstruction check failed for {result["page"]}: {completed.stderr.strip()}')
    return completed.stdout.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--cli', required=True)
    parser.add_argument('--verify', required=True)
    parser.add_argument('--recordings', default='build-bench/recordings')
    parser.add_argument('--record', action='store_true')
    parser.add_argument('--frames', type=int, default=200)
    parser.add_argument('--terminal-frames', type=int, default=150)
    parser.add_argument('--before', help='an earlier tesselink-cli to compare the PNG mode with')
    options = parser.parse_args()
    for tool in ('img2webp', 'ffmpeg', 'optipng'):
        if not shutil.which(tool):
            sys.exit(f'{tool} is missing: run scripts/setup.sh')

    base = os.path.abspath(options.recordings)
    os.makedirs(base, exist_ok=True)
    session = os.path.join(base, 'terminal')
    wanted = {'terminal': options.terminal_frames * SCALES[-1], 'browser': options.frames,
              'widgets': options.frames}
    for kind, count in wanted.items():
        folder = os.path.join(base, kind)
        manifest = os.path.join(folder, 'manifest.json')
        if options.record or not os.path.exists(manifest) or len(frames_of(manifest)) < count:
            record(kind, folder, count)
    # The terminal recording of the table is the session's first part; the scaling runs take
    # longer parts of the same session.
    all_terminal = frames_of(os.path.join(session, 'manifest.json'))
    for scale in SCALES:
        write_manifest(os.path.join(session, f'manifest-{scale}x.json'), all_terminal[:options.terminal_frames * scale])

    recordings = [('terminal', os.path.join(session, 'manifest-1x.json')),
                  ('browser', os.path.join(base, 'browser', 'manifest.json')),
                  ('widgets', os.path.join(base, 'widgets', 'manifest.json'))]
    rows = []
    work = tempfile.mkdtemp(prefix='tesselink-real-bench-')
    try:
        for name, manifest in recordings:
            folder = os.path.dirname(manifest)
            frames = frames_of(manifest)[:options.frames] if name != 'terminal' else frames_of(manifest)
            if name != 'terminal':
                manifest = os.path.join(folder, 'manifest-bench.json')
                write_manifest(manifest, frames)
            out = os.path.join(work, name)
            print(f'{name}: {len(frames)} frames ...', flush=True)
            row = {'name': name, 'frames': len(frames)}
            row['png'] = ours(options.cli, manifest, os.path.join(out, 'png'), 'png')
            row['webp'] = ours(options.cli, manifest, os.path.join(out, 'webp'), 'webp')
            row['webp_s0'] = ours(options.cli, manifest, os.path.join(out, 'webp0'), 'webp', extra=('--smoothing', '0'))
            row['check_png'] = verify(options.verify, manifest, row['png'])
            row['check_webp'] = verify(options.verify, manifest, row['webp'])
            if options.before:
                row['before'] = ours(options.before, manifest, os.path.join(out, 'before'), 'png', plain=True)
            row['img2webp'] = img2webp(folder, frames, out)
            row['gif'] = gif(folder, frames, out)
            row['optipng'] = optipng(row['png']['sheet'], out)
            rows.append(row)

        report_recordings(rows)
        scaling = []
        for scale in SCALES:
            manifest = os.path.join(session, f'manifest-{scale}x.json')
            print(f'terminal session {scale}x ...', flush=True)
            out = os.path.join(work, f'scale{scale}')
            scaling.append((scale, len(frames_of(manifest)), ours(options.cli, manifest, os.path.join(out, 'png'), 'png'),
                            ours(options.cli, manifest, os.path.join(out, 'webp'), 'webp')))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    report_scaling(scaling)


def report_recordings(rows):
    print()
    print('Real recordings, 1280 x 800 (ratios: ours / theirs, one run)')
    header = f"{'recording':<10}{'frames':>7} | {'PNG mode':^42} | {'WebP mode':^31} | {'GIF':>9}"
    print(header)
    print(f"{'':<10}{'':>7} | {'bytes/webp':>10}{'time/webp':>10}{'sheet/optipng':>14}{'optipng s':>10}"
          f" | {'bytes/webp':>10}{'time/webp':>10}{'sheet/webp':>11} | {'ours/gif':>9}")
    for r in rows:
        w = r['img2webp']
        print(f"{r['name']:<10}{r['frames']:>7} | {r['png']['bytes'] / w['bytes']:>10.2f}"
              f"{r['png']['seconds'] / w['seconds']:>10.2f}{r['png']['sheet_bytes'] / r['optipng']['bytes']:>14.3f}"
              f"{r['optipng']['seconds']:>10.1f} | {r['webp']['bytes'] / w['bytes']:>10.2f}"
              f"{r['webp']['seconds'] / w['seconds']:>10.2f}{r['webp']['sheet_bytes'] / w['bytes']:>11.2f}"
              f" | {r['png']['bytes'] / r['gif']['bytes']:>9.2f}")
    print()
    print('Absolute figures')
    for r in rows:
        w = r['img2webp']
        print(f"  {r['name']}: ours PNG {r['png']['bytes']} B in {r['png']['seconds']:.2f} s "
              f"(peak {r['png']['peak_kb'] / 1024:.0f} MiB), "
              f"ours WebP {r['webp']['bytes']} B in {r['webp']['seconds']:.2f} s "
              f"(without cursor sub-steps, --smoothing 0: {r['webp_s0']['bytes']} B = {r['webp_s0']['bytes'] / w['bytes']:.2f} x img2webp); img2webp {w['bytes']} B "
              f"in {w['seconds']:.2f} s; GIF {r['gif']['bytes']} B; optipng -o2 of our sheet "
              f"{r['optipng']['bytes']} B in {r['optipng']['seconds']:.2f} s")
        print(f"    check: PNG {r['check_png']}; WebP {r['check_webp']}")
        if 'before' in r:
            b = r['before']
            print(f"    against the earlier tesselink-cli (PNG mode): bytes {r['png']['bytes'] / b['bytes']:.2f}, "
                  f"time {r['png']['seconds'] / b['seconds']:.2f}, peak memory {r['png']['peak_kb'] / b['peak_kb']:.2f} "
                  f"({b['peak_kb'] / 1024:.0f} -> {r['png']['peak_kb'] / 1024:.0f} MiB)")
    print()
    print('Targets')
    targets = [
        ('PNG mode: generation time <= 0.8 x img2webp', all(r['png']['seconds'] <= 0.8 * r['img2webp']['seconds'] for r in rows)),
        ('PNG mode: sheet <= optipng -o2 of it', all(r['png']['sheet_bytes'] <= r['optipng']['bytes'] for r in rows)),
        ('WebP mode: sheet + script <= 0.5 x img2webp', all(r['webp']['bytes'] <= 0.5 * r['img2webp']['bytes'] for r in rows)),
        ('WebP mode: generation time <= img2webp', all(r['webp']['seconds'] <= r['img2webp']['seconds'] for r in rows)),
    ]
    for text, met in targets:
        print(f"  {'met    ' if met else 'NOT MET'}  {text}", flush=True)


def report_scaling(scaling):
    print()
    print('Length: the terminal session at 1x, 3x and 10x its frames (ratios to 1x)')
    print(f"{'scale':>6}{'frames':>8} | {'PNG time':>9}{'PNG peak':>9}{'peak MiB':>9} | {'WebP time':>10}{'WebP peak':>10}{'peak MiB':>9}")
    _, _, png1, webp1 = scaling[0]
    for scale, frames, png, webp in scaling:
        print(f"{scale:>5}x{frames:>8} | {png['seconds'] / png1['seconds']:>9.2f}{png['peak_kb'] / png1['peak_kb']:>9.2f}"
              f"{png['peak_kb'] / 1024:>9.0f} | {webp['seconds'] / webp1['seconds']:>10.2f}"
              f"{webp['peak_kb'] / webp1['peak_kb']:>10.2f}{webp['peak_kb'] / 1024:>9.0f}")
    print(f"  (one decoded 1280 x 800 frame is 3.9 MiB; all {scaling[-1][1]} frames of the 10x session "
          f"would be {scaling[-1][1] * 1280 * 800 * 4 / 2**20:.0f} MiB)")



if __name__ == '__main__':
    main()
