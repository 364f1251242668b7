"""Reading exported animations back with readers that are not ours, for the export tests and the
export benchmark: Pillow for GIF, WebP and APNG, ffprobe and ffmpeg for videos. Frames come one
at a time (a long recording's frames do not fit in memory together), each as (RGB array, start
in ms, duration in ms)."""
import json
import subprocess

import numpy as np
from PIL import Image


def reduced(rgb):
    """A picture as the tile sheet keeps it: each channel's upper 5 bits, widened again."""
    five = rgb >> 3
    return ((five << 3) | (five >> 2)).astype(np.uint8)


def image_frames(path):
    """Every frame of a GIF, WebP or APNG as Pillow composes it."""
    start = 0
    with Image.open(path) as image:
        for index in range(getattr(image, 'n_frames', 1)):
            image.seek(index)
            image.load()
            duration = image.info.get('duration', 0)
            yield np.asarray(image.convert('RGB')), start, duration
            start += duration


def video_stream(path):
    """The first video stream's codec_name, pix_fmt, width, height, and the file's duration."""
    probe = json.loads(subprocess.run(
        ['ffprobe', '-v', 'error', '-select_streams', 'v', '-show_entries',
         'stream=width,height,pix_fmt,codec_name:format=duration', '-of', 'json', path],
        capture_output=True, text=True, check=True).stdout)
    stream = probe['streams'][0]
    stream['duration_ms'] = float(probe['format']['duration']) * 1000
    return stream


def video_frames(path):
    """Every coded frame of a video, decoded by ffmpeg, with its timestamp; the duration of the
    last one reaches the end of the file."""
    stream = video_stream(path)
    times = json.loads(subprocess.run(
        ['ffprobe', '-v', 'error', '-select_streams', 'v', '-show_entries',
         'frame=best_effort_timestamp_time', '-of', 'json', path],
        capture_output=True, text=True, check=True).stdout)['frames']
    starts = [round(float(f['best_effort_timestamp_time']) * 1000) for f in times]
    ends = starts[1:] + [round(stream['duration_ms'])]
    w, h = stream['width'], stream['height']
    decoder = subprocess.Popen(['ffmpeg', '-v', 'error', '-i', path, '-f', 'rawvideo', '-pix_fmt', 'rgb24',
                                '-fps_mode', 'passthrough', '-'], stdout=subprocess.PIPE)
    try:
        for start, end in zip(starts, ends):
            data = decoder.stdout.read(w * h * 3)
            if len(data) < w * h * 3:
                break
            yield np.frombuffer(data, np.uint8).reshape(h, w, 3), start, end - start
    finally:
        decoder.stdout.close()
        decoder.wait()


def ssim(a, b):
    """Mean SSIM of the luma of two RGB pictures over 8 x 8 windows."""
    weights = np.array([0.299, 0.587, 0.114])
    x, y = a.astype(np.float64) @ weights, b.astype(np.float64) @ weights
    h, w = (x.shape[0] // 8) * 8, (x.shape[1] // 8) * 8

    def blocks(p):
        return p[:h, :w].reshape(h // 8, 8, w // 8, 8).transpose(0, 2, 1, 3).reshape(-1, 64)

    bx, by = blocks(x), blocks(y)
    mx, my = bx.mean(1), by.mean(1)
    vx, vy = bx.var(1), by.var(1)
    cov = ((bx - mx[:, None]) * (by - my[:, None])).mean(1)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    return float(np.mean(((2 * mx * my + c1) * (2 * cov + c2)) / ((mx ** 2 + my ** 2 + c1) * (vx + vy + c2))))


def compare_timelines(reference, other):
    """Each frame of `other` against the reference frame shown halfway through its time (both
    iterators of frames in time order; halfway, since a GIF's starts are rounded to hundredths
    and a video's to its time base). Gives a dict: frames, exact (frames shown exactly), ssim
    (mean over the frames), ssim_weighted (mean weighted by each frame's duration: what a
    viewer sees, since an error on a frame shown for a second is seen ten times as long as one
    shown for a tenth), ssim_low (the lowest frame's) and total_ms (other's length)."""
    reference = iter(reference)
    current = next(reference)
    following = next(reference, None)
    exact = 0
    scores = []
    durations = []
    total = 0
    for picture, start, duration in other:
        while following is not None and following[1] <= start + duration / 2:
            current, following = following, next(reference, None)
        shown = current[0]
        if picture.shape == shown.shape and np.array_equal(picture, shown):
            exact += 1
            scores.append(1.0)
        else:
            h, w = shown.shape[:2]
            scores.append(ssim(picture[:h, :w], shown))
        durations.append(duration)
        total = start + duration
    scores = np.array(scores)
    durations = np.array(durations, dtype=np.float64)
    # A file whose frames all have no duration (a single still) is weighted evenly.
    weighted = float(np.average(scores, weights=durations)) if durations.sum() > 0 else float(scores.mean())
    return {'frames': len(scores), 'exact': exact, 'ssim': float(scores.mean()), 'ssim_weighted': weighted,
            'ssim_low': float(scores.min()), 'total_ms': total}
