#!/usr/bin/python3
"""tesselink-cli export, read back by readers that are not ours: Pillow for GIF, WebP and APNG,
ffprobe and ffmpeg for MP4 and WebM. On the sample recording:

- the images (smoothing off, so that every picture is a captured frame), on the sample brought
  to fewer than 256 colours in all: one picture per run of captured frames that look the same, at the
  captured frame's time, each for its time (GIF in hundredths); outside the cursor box the
  pixels are the captured picture's in 15-bit colour, exactly, and the three formats agree on
  every pixel, the cursor box included;
- a GIF of the sample itself, whose first frame has more than 256 colours: SSIM against the
  APNG above a threshold;
- a GIF of made-up pictures whose colours outgrow one table (frames that fit the shared table,
  one that brings more colours than it has room for, changes among pixels that stay, a frame of
  more than 256 colours, a menu that opens and closes, a pause longer than a GIF delay holds):
  at quality 100 exact wherever the colours fit, close where they did not; at the default
  quality every pixel within a shade of its colour (three at quality 50) but where more than
  256 came at once; the
  menu's frame undone when it closes, and the pause's whole time;
- the videos (default smoothing, shrunk to an odd size): even size, the pixel format that
  plays, each picture at the time the APNG of the same export shows it, total length equal to
  it within one frame, and SSIM against the APNG's frames above a threshold.

usage: export_formats_test.py TESSELINK_CLI
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from exported_media import image_frames, reduced, ssim, video_frames, video_stream  # noqa: E402

CLI = None
WORK = None
SAMPLE = None
FEW_COLOURS = None


def run_cli(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=900)
    if done.returncode != 0:
        raise AssertionError(f'tesselink-cli {" ".join(args)} failed: {done.stderr}')
    return done


def pillow_frames(path):
    """(RGB array, duration in ms) of every frame, as Pillow composes them."""
    return [(picture, duration) for picture, _, duration in image_frames(path)]


def few_colours_copy(folder, target):
    """The recording with every picture brought to the same 128 colours (the cursor adds its
    own): fewer than 256 in all."""
    os.makedirs(target)
    shutil.copy(os.path.join(folder, 'manifest.json'), target)
    palette = None
    with open(os.path.join(folder, 'manifest.json')) as f:
        for frame in json.load(f)['frames']:
            with Image.open(os.path.join(folder, frame['image'])) as picture:
                if palette is None:
                    palette = picture.convert('RGB').quantize(128, Image.Quantize.MEDIANCUT,
                                                              dither=Image.Dither.NONE)
                few = picture.convert('RGB').quantize(palette=palette, dither=Image.Dither.NONE)
                few.convert('RGB').save(os.path.join(target, frame['image']))


def segments(folder, manifest):
    """Runs of captured frames that render alike (same picture, same cursor), with smoothing
    off: (first frame, start ms, end ms)."""
    runs, start = [], 0
    previous = None
    for index, frame in enumerate(manifest['frames']):
        with open(os.path.join(folder, frame['image']), 'rb') as f:
            look = (f.read(), json.dumps(frame['cursor'], sort_keys=True))
        if look == previous:
            runs[-1][2] += frame['duration']
        else:
            runs.append([index, start, start + frame['duration']])
        previous = look
        start += frame['duration']
    return runs


class ImageFormats(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(FEW_COLOURS, 'manifest.json')) as f:
            cls.manifest = json.load(f)
        cls.runs = segments(FEW_COLOURS, cls.manifest)
        cls.decoded = {}
        for extension in ('gif', 'webp', 'apng'):
            path = os.path.join(WORK, f'still.{extension}')
            run_cli('export', FEW_COLOURS, '-o', path, '--smoothing', '0', '--quiet')
            cls.decoded[extension] = pillow_frames(path)

    def test_one_picture_per_look_at_its_time(self):
        for extension, frames in self.decoded.items():
            with self.subTest(extension):
                self.assertEqual(len(frames), len(self.runs))
                self.assertEqual(frames[0][0].shape, (600, 960, 3))
                for (_, duration), (_, start, end) in zip(frames, self.runs):
                    # GIF keeps hundredths: the delay is the difference of the hundredths the
                    # start and the end fall in, so the total stays right.
                    expected = (end // 10 - start // 10) * 10 if extension == 'gif' else end - start
                    self.assertEqual(duration, expected)

    def test_pixels_are_the_recording_in_15_bit_colour_outside_the_cursor(self):
        for extension, frames in self.decoded.items():
            for (picture, _), (first, _, _) in zip(frames, self.runs):
                frame = self.manifest['frames'][first]
                with Image.open(os.path.join(FEW_COLOURS, frame['image'])) as source:
                    expected = reduced(np.asarray(source.convert('RGB')))
                # The cursor box: 64 x 64 around the hot spot.
                x, y = frame['cursor']['x'] - 32, frame['cursor']['y'] - 32
                mask = np.ones(expected.shape[:2], bool)
                mask[max(0, y):y + 64, max(0, x):x + 64] = False
                differing = np.count_nonzero(np.any(picture != expected, axis=2) & mask)
                self.assertEqual(differing, 0, f'{extension}, captured frame {first + 1}')

    def test_the_three_formats_agree_on_every_pixel(self):
        for index, (apng, _) in enumerate(self.decoded['apng']):
            # The cursor is drawn in every picture that shows it.
            for extension in ('gif', 'webp'):
                self.assertTrue(np.array_equal(self.decoded[extension][index][0], apng),
                                f'{extension} differs from the APNG at picture {index}')


class ManyColours(unittest.TestCase):
    def test_gif_of_more_than_256_colours_is_close_to_the_lossless_frames(self):
        frames = {}
        for extension in ('gif', 'apng'):
            path = os.path.join(WORK, f'many.{extension}')
            run_cli('export', SAMPLE, '-o', path, '--smoothing', '0', '--quiet')
            frames[extension] = pillow_frames(path)
        self.assertEqual(len(frames['gif']), len(frames['apng']))
        worst = min(ssim(g, a) for (g, _), (a, _) in zip(frames['gif'], frames['apng']))
        self.assertGreater(worst, 0.98)


def colour_block(height, width, first):
    """A block of height x width distinct 15-bit colours, numbered from `first`."""
    numbers = np.arange(first, first + height * width).reshape(height, width)
    five = np.stack([numbers % 32, (numbers // 32) % 32, (numbers // 1024) % 32], axis=2)
    return ((five << 3) | (five >> 2)).astype(np.uint8)


class GifColours(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = os.path.join(WORK, 'gif-colours')
        os.makedirs(folder)
        picture = np.zeros((60, 80, 3), np.uint8) + colour_block(1, 1, 7000)
        pictures = []
        picture[0:10, 0:20] = colour_block(10, 20, 1)  # 200 colours and the background
        pictures.append(picture.copy())
        picture[20:30, 0:10] = colour_block(10, 10, 300)  # 100 more: beyond 256 in all
        pictures.append(picture.copy())
        # Stripes of two colours of which every third pixel turns: the changes sit among
        # pixels of both colours that stay.
        picture[40:50, 30:70] = np.where((np.arange(40) % 2 == 0)[None, :, None],
                                         colour_block(1, 1, 1), colour_block(1, 1, 2))
        pictures.append(picture.copy())
        picture[40:50, 30:70][:, ::3] = colour_block(1, 1, 301)
        pictures.append(picture.copy())
        picture[30:50, 0:20] = colour_block(20, 20, 2000)  # 400 colours at once
        pictures.append(picture.copy())
        menu = picture.copy()  # opens and closes again
        menu[5:35, 40:75] = colour_block(1, 1, 9)
        menu[10:12, 45:70] = colour_block(1, 1, 10)
        pictures += [menu, picture.copy()]
        picture[55:60, 70:80] = colour_block(1, 1, 5)
        pictures.append(picture.copy())
        cls.durations = [500, 40, 300, 120, 200, 300, 200, 700_000]
        frames = []
        for index, (data, duration) in enumerate(zip(pictures, cls.durations)):
            name = f'{index:02}.png'
            Image.fromarray(data).save(os.path.join(folder, name))
            frames.append({'image': name, 'duration': duration})
        with open(os.path.join(folder, 'manifest.json'), 'w') as f:
            json.dump({'frames': frames}, f)
        cls.pictures = pictures
        path = os.path.join(WORK, 'colours.gif')
        run_cli('export', folder, '-o', path, '--quality', '100', '--quiet')
        cls.decoded = pillow_frames(path)
        near = os.path.join(WORK, 'near-colours.gif')
        run_cli('export', folder, '-o', near, '--quiet')
        cls.near = pillow_frames(near)
        lower = os.path.join(WORK, 'near-colours-50.gif')
        run_cli('export', folder, '-o', lower, '--quality', '50', '--quiet')
        cls.near_50 = pillow_frames(lower)
        with Image.open(path) as image:
            image.seek(5)
            cls.menu_disposal = image.disposal_method

    def test_exact_where_the_colours_fit_close_where_they_did_not(self):
        # The last picture's 7000 s are more than a delay holds: a frame that changes
        # nothing carries the rest.
        self.assertEqual(len(self.decoded), len(self.pictures) + 1)
        self.assertTrue(np.array_equal(self.decoded[-1][0], self.decoded[-2][0]))
        many = np.zeros((60, 80), bool)
        many[30:50, 0:20] = True
        for index, (expected, (shown, _)) in enumerate(zip(self.pictures, self.decoded)):
            exact = ~many if index >= 4 else np.ones_like(many)
            differing = np.count_nonzero(np.any(shown != expected, axis=2) & exact)
            self.assertEqual(differing, 0, f'picture {index}')
        error = np.abs(self.decoded[4][0][many].astype(int) - self.pictures[4][many].astype(int))
        self.assertLess(error.mean(), 4)

    def test_near_colours_stay_within_the_qualitys_shades(self):
        # The default quality (90) allows a shade, 50 three; near colours and the coder's
        # near shades alike.
        many = np.zeros((60, 80), bool)
        many[30:50, 0:20] = True
        for quality, decoded, allowed in ((90, self.near, 1), (50, self.near_50, 3)):
            self.assertEqual(len(decoded), len(self.decoded))
            for index, (expected, (shown, _)) in enumerate(zip(self.pictures, decoded)):
                # Shades of the 15-bit pictures: 5 bits a channel.
                steps = np.abs((shown >> 3).astype(int) - (expected >> 3).astype(int)).max(axis=2)
                bounded = ~many if index >= 4 else np.ones_like(many)
                self.assertLessEqual(steps[bounded].max(), allowed, f'quality {quality}, picture {index}')
        error = np.abs(self.near[4][0][many].astype(int) - self.pictures[4][many].astype(int))
        self.assertLess(error.mean(), 4)
        # Shades stand in only where colours are missing: most pixels stay exact.
        exact = [np.all(shown == expected, axis=2).mean() for expected, (shown, _) in zip(self.pictures, self.near)]
        self.assertGreater(min(exact), 0.5)

    def test_a_closing_menu_puts_back_what_it_covered(self):
        # 3: the frame is undone when its time is over; the next one draws over what was before.
        self.assertEqual(self.menu_disposal, 3)

    def test_every_picture_for_its_time(self):
        durations = [d for _, d in self.decoded]
        self.assertEqual(durations[:7], self.durations[:7])
        self.assertEqual(durations[7:], [655_350, 44_650])


class VideoFormats(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reference = os.path.join(WORK, 'smooth.apng')
        run_cli('export', SAMPLE, '-o', cls.reference, '--scale', '1/7', '--quiet')
        cls.frames = pillow_frames(cls.reference)
        cls.starts = np.cumsum([0] + [d for _, d in cls.frames[:-1]]).tolist()
        cls.total = sum(d for _, d in cls.frames)

    def check(self, extension, codec, pixel_format, threshold):
        path = os.path.join(WORK, f'smooth.{extension}')
        run_cli('export', SAMPLE, '-o', path, '--scale', '1/7', '--quiet')
        stream = video_stream(path)
        decoded = list(video_frames(path))
        pictures = [picture for picture, _, _ in decoded]
        starts = [start for _, start, _ in decoded]
        duration = stream['duration_ms']
        self.assertEqual((stream['codec_name'], stream['pix_fmt']), (codec, pixel_format))
        # 960 x 600 / 7 is 137 x 85; the video takes the next even size.
        self.assertEqual((stream['width'], stream['height']), (138, 86))
        self.assertEqual(len(pictures), len(self.frames))
        self.assertEqual(starts, self.starts)
        self.assertLessEqual(abs(duration - self.total), min(d for _, d in self.frames))
        # Each frame shown for its own time: the pauses stay single frames.
        self.assertGreater(max(d for _, d in self.frames), 1000)
        worst = min(ssim(p[:85, :137], f) for p, (f, _) in zip(pictures, self.frames))
        self.assertGreater(worst, threshold)

    def test_mp4(self):
        self.check('mp4', 'h264', 'yuv420p', 0.95)

    def test_webm(self):
        self.check('webm', 'vp9', 'yuv444p', 0.95)


def main():
    global CLI, WORK, SAMPLE, FEW_COLOURS
    CLI = os.path.abspath(sys.argv.pop(1))
    WORK = tempfile.mkdtemp(prefix='tesselink-export-formats-')
    try:
        SAMPLE = os.path.join(WORK, 'sample')
        run_cli('sample', '-o', SAMPLE)
        FEW_COLOURS = os.path.join(WORK, 'few-colours')
        few_colours_copy(SAMPLE, FEW_COLOURS)
        unittest.main(verbosity=2)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == '__main__':
    main()
