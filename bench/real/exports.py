#!/usr/bin/python3
"""Export benchmark: tesselink-cli export against the FFmpeg command line, on the real-recording
set (the recordings of real_recordings.py: the terminal session's first part, the document in
Chromium, the toolkit application, 1280 x 800).

Our APNG export is lossless: its frames are the rendered frames (15-bit pictures, cursor at its
smoothed places, each frame for its own time). FFmpeg encodes those same frames, read from that
APNG with their timestamps: a two-pass GIF (palettegen, then paletteuse), libwebp -lossless 1,
libx264 -crf 18 and libvpx-vp9 -crf 30 (-b:v 0). For each format and each side: bytes, time,
peak memory, and fidelity against the rendered frames (frames shown exactly; SSIM of each
frame against the rendered frame of its moment, as the mean over the frames, the mean weighted
by each frame's duration, which is what a viewer sees, and the lowest), and the total length. Ratios are
ours / FFmpeg's, all from this one run.

usage: exports.py --cli PATH --recordings DIR [--frames N] [--terminal-frames N] [--formats gif,mp4]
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
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'support'))
from exported_media import compare_timelines, image_frames, video_frames  # noqa: E402

FORMATS = ('gif', 'webp', 'mp4', 'webm')


def run(command):
    """Runs a command; gives (seconds, peak resident kilobytes of that process)."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    err = process.stderr.read().decode(errors='replace')
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f'{command[0]} failed: {err.strip()[-2000:]}')
    return seconds, usage.ru_maxrss


def frames_of(manifest):
    with open(manifest) as f:
        return json.load(f)['frames']


def ours(cli, manifest, target):
    seconds, peak = run([cli, 'export', manifest, '-o', target, '--quiet'])
    return {'path': target, 'seconds': seconds, 'peak_kb': peak, 'bytes': os.path.getsize(target)}


def ffmpeg(reference, target, extension):
    read = ['ffmpeg', '-v', 'error', '-y', '-i', reference]
    keep_times = ['-fps_mode', 'passthrough']
    if extension == 'gif':
        palette = target + '.palette.png'
        first = run(read + ['-vf', 'palettegen', palette])
        second = run(read + ['-i', palette, '-lavfi', 'paletteuse', *keep_times, target])
        os.remove(palette)
        seconds, peak = first[0] + second[0], max(first[1], second[1])
    else:
        codec = {
            'webp': ['-c:v', 'libwebp_anim', '-lossless', '1', '-loop', '0'],
            'mp4': ['-c:v', 'libx264', '-crf', '18', '-pix_fmt', 'yuv420p', '-movflags', '+faststart'],
            'webm': ['-c:v', 'libvpx-vp9', '-crf', '30', '-b:v', '0'],
        }[extension]
        seconds, peak = run(read + codec + keep_times + [target])
    return {'path': target, 'seconds': seconds, 'peak_kb': peak, 'bytes': os.path.getsize(target)}


def frames(path):
    return video_frames(path) if path.endswith(('.mp4', '.webm')) else image_frames(path)


def fidelity(reference, result):
    result.update(compare_timelines(image_frames(reference), frames(result['path'])))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--cli', required=True)
    parser.add_argument('--recordings', default='build-bench/recordings')
    parser.add_argument('--frames', type=int, default=200)
    parser.add_argument('--terminal-frames', type=int, default=150)
    parser.add_argument('--formats', default=','.join(FORMATS),
                        help='the formats to compare, of ' + ','.join(FORMATS))
    options = parser.parse_args()
    formats = tuple(f for f in FORMATS if f in options.formats.split(','))
    if not formats:
        sys.exit('--formats: none of ' + ','.join(FORMATS))
    if not shutil.which('ffmpeg'):
        sys.exit('ffmpeg is missing: run scripts/setup.sh')
    base = os.path.abspath(options.recordings)
    wanted = [('terminal', options.terminal_frames), ('browser', options.frames), ('widgets', options.frames)]
    work = tempfile.mkdtemp(prefix='tesselink-export-bench-')
    rows = []
    try:
        for name, count in wanted:
            manifest = os.path.join(base, name, 'manifest.json')
            if not os.path.exists(manifest):
                print(f'{name}: not recorded yet (bash scripts/bench.sh real records it); left out', flush=True)
                continue
            part = os.path.join(base, name, 'manifest-exports.json')
            with open(part, 'w') as f:
                json.dump({'frames': frames_of(manifest)[:count]}, f)
            print(f'{name}: {count} captured frames ...', flush=True)
            out = os.path.join(work, name)
            os.makedirs(out)
            reference = ours(options.cli, part, os.path.join(out, 'ours.apng'))
            fidelity(reference['path'], reference)
            row = {'name': name, 'apng': reference}
            for extension in formats:
                row[extension] = {'ours': ours(options.cli, part, os.path.join(out, f'ours.{extension}')),
                                  'ffmpeg': ffmpeg(reference['path'], os.path.join(out, f'ffmpeg.{extension}'), extension)}
                for side in row[extension].values():
                    fidelity(reference['path'], side)
            rows.append(row)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if not rows:
        sys.exit('no recording to export: bash scripts/bench.sh real records them')
    report(rows, formats)


def report(rows, formats):
    print()
    print('Exports of the real recordings, 1280 x 800: ours against FFmpeg on the same rendered frames')
    print('(ratios ours / FFmpeg; fidelity: frames shown exactly, SSIM against the rendered frames: mean over the')
    print(' frames, mean weighted by duration (time), lowest frame)')
    print(f"{'recording':<10}{'format':<6}|{'bytes':>7}{'time':>7}{'peak':>7} | "
          f"{'ours exact':>11}{'SSIM':>7}{'time':>7}{'low':>7} | {'FFmpeg exact':>13}{'SSIM':>7}{'time':>7}{'low':>7} | "
          f"{'length ours/ffmpeg/rendered ms':>31}")
    for r in rows:
        a = r['apng']
        print(f"{r['name']:<10}{'apng':<6}| {a['bytes']:>6}B {a['seconds']:>5.1f}s {a['peak_kb'] / 1024:>4.0f}M | "
              f"{a['exact']:>5}/{a['frames']:<5}{a['ssim']:>7.4f}{a['ssim_weighted']:>7.4f}{a['ssim_low']:>7.4f} | "
              f"{'(the rendered frames)':>34} | {a['total_ms']:>10}")
        for extension in formats:
            o, f = r[extension]['ours'], r[extension]['ffmpeg']
            print(f"{'':<10}{extension:<6}|{o['bytes'] / f['bytes']:>7.2f}{o['seconds'] / f['seconds']:>7.2f}"
                  f"{o['peak_kb'] / f['peak_kb']:>7.2f} | {o['exact']:>5}/{o['frames']:<5}{o['ssim']:>7.4f}"
                  f"{o['ssim_weighted']:>7.4f}{o['ssim_low']:>7.4f} | "
                  f"{f['exact']:>6}/{f['frames']:<6}{f['ssim']:>7.4f}{f['ssim_weighted']:>7.4f}{f['ssim_low']:>7.4f} | "
                  f"{o['total_ms']:>9}/{f['total_ms']}/{a['total_ms']}")
    print()
    print('Absolute figures (ours; FFmpeg)')
    for r in rows:
        for extension in formats:
            o, f = r[extension]['ours'], r[extension]['ffmpeg']
            print(f"  {r['name']} {extension}: {o['bytes']} B in {o['seconds']:.1f} s, peak {o['peak_kb'] / 1024:.0f} MiB; "
                  f"{f['bytes']} B in {f['seconds']:.1f} s, peak {f['peak_kb'] / 1024:.0f} MiB")
    print()
    print('SSIM, more digits (ours; FFmpeg): mean over the frames, mean weighted by duration, lowest frame;')
    print('near-exact outputs differ past the fourth')
    for r in rows:
        for extension in formats:
            o, f = r[extension]['ours'], r[extension]['ffmpeg']
            print(f"  {r['name']} {extension}: {o['ssim']:.9f}, time {o['ssim_weighted']:.9f} (lowest {o['ssim_low']:.7f}); "
                  f"{f['ssim']:.9f}, time {f['ssim_weighted']:.9f} (lowest {f['ssim_low']:.7f})")
    print()
    print('Targets')
    targets = []
    if 'gif' in formats:
        # Both means: over the frames, and over the time they are shown. One alone can be won by
        # moving the error onto the frames it weighs least (long frames for the first, short
        # ones for the second).
        targets.append(('GIF: bytes <= 0.7 x FFmpeg two-pass GIF at equal or better SSIM, both means',
                        all(r['gif']['ours']['bytes'] <= 0.7 * r['gif']['ffmpeg']['bytes'] and
                            r['gif']['ours']['ssim'] >= r['gif']['ffmpeg']['ssim'] and
                            r['gif']['ours']['ssim_weighted'] >= r['gif']['ffmpeg']['ssim_weighted']
                            for r in rows)))
    targets.append(('APNG: every frame exact', all(r['apng']['exact'] == r['apng']['frames'] for r in rows)))
    if 'webp' in formats:
        targets.append(('WebP (lossless): every frame exact',
                        all(r['webp']['ours']['exact'] == r['webp']['ours']['frames'] for r in rows)))
    for extension, name in (('mp4', 'MP4'), ('webm', 'WebM')):
        if extension not in formats:
            continue
        targets.append((f'{name}: bytes <= 1.1 x FFmpeg at equal mean SSIM (within 0.002)',
                        all(r[extension]['ours']['bytes'] <= 1.1 * r[extension]['ffmpeg']['bytes'] and
                            r[extension]['ours']['ssim'] >= r[extension]['ffmpeg']['ssim'] - 0.002 for r in rows)))
        targets.append((f'{name}: length equal to the recording\'s within one frame',
                        all(abs(r[extension]['ours']['total_ms'] - r['apng']['total_ms']) <= 40 for r in rows)))
    for text, met in targets:
        print(f"  {'met    ' if met else 'NOT MET'}  {text}", flush=True)


if __name__ == '__main__':
    main()
