// RGBA pictures read from the page's canvas or from the native game's BMPs,
// and the few measures the browser test compares them by.
import { readFileSync } from 'node:fs';

// A picture may be part of a screen: `origin` is where its top left corner
// stands there, and pixels are addressed in screen coordinates.
export class Picture {
  constructor(width, height, data, origin = { x: 0, y: 0 }) {
    this.width = width;
    this.height = height;
    this.data = data; // RGBA, row by row from the top
    this.origin = origin;
  }

  pixel(x, y) {
    const at = ((y - this.origin.y) * this.width + x - this.origin.x) * 4;
    return [this.data[at], this.data[at + 1], this.data[at + 2]];
  }

  // The rectangle as a picture of its own, with its corner at (0,0).
  crop({ x, y, w, h }) {
    const data = Buffer.alloc(w * h * 4);
    for (let row = 0; row < h; row++) {
      const from = ((y + row - this.origin.y) * this.width + x - this.origin.x) * 4;
      this.data.copy(data, row * w * 4, from, from + w * 4);
    }
    return new Picture(w, h, data);
  }
}

// SDL_SaveBMP writes 24 or 32 bits a pixel, blue first, bottom row first.
export function readBmp(path) {
  const file = readFileSync(path);
  const offset = file.readUInt32LE(10);
  const width = file.readInt32LE(18);
  const height = file.readInt32LE(22);
  const bytesPerPixel = file.readUInt16LE(28) / 8;
  const stride = Math.ceil((width * bytesPerPixel) / 4) * 4;
  const data = Buffer.alloc(width * Math.abs(height) * 4);
  for (let y = 0; y < Math.abs(height); y++) {
    const row = height > 0 ? Math.abs(height) - 1 - y : y;
    for (let x = 0; x < width; x++) {
      const from = offset + row * stride + x * bytesPerPixel;
      const to = (y * width + x) * 4;
      data[to] = file[from + 2];
      data[to + 1] = file[from + 1];
      data[to + 2] = file[from];
      data[to + 3] = 255;
    }
  }
  return new Picture(width, Math.abs(height), data);
}

// Rectangles are {x, y, w, h} in screen pixels.
export const whole = { x: 0, y: 0, w: 640, h: 480 };

function near(a, b, tolerance) {
  return Math.abs(a[0] - b[0]) <= tolerance && Math.abs(a[1] - b[1]) <= tolerance &&
         Math.abs(a[2] - b[2]) <= tolerance;
}

// Pixels of the rectangle that differ by more than `tolerance` in a channel.
export function differingPixels(a, b, rect = whole, tolerance = 8) {
  let count = 0;
  for (let y = rect.y; y < rect.y + rect.h; y++) {
    for (let x = rect.x; x < rect.x + rect.w; x++) {
      if (!near(a.pixel(x, y), b.pixel(x, y), tolerance)) count++;
    }
  }
  return count;
}

// Where a text of one colour stands: the bounding box of the pixels within
// `tolerance` of `colour` that the plain background does not have there.
export function colourBox(picture, rect, colour, background, tolerance = 24) {
  let left = Infinity, top = Infinity, right = -1, bottom = -1, count = 0;
  for (let y = rect.y; y < rect.y + rect.h; y++) {
    for (let x = rect.x; x < rect.x + rect.w; x++) {
      const seen = picture.pixel(x, y);
      if (!near(seen, colour, tolerance) || near(background.pixel(x, y), colour, tolerance)) continue;
      count++;
      left = Math.min(left, x);
      right = Math.max(right, x);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
    }
  }
  return count === 0 ? { count } : { count, x: left, y: top, w: right - left + 1, h: bottom - top + 1 };
}

// Pixels of the rectangle that are neither the background's nor `colour`
// itself: the shaded edge pixels that anti-aliased text has and solid text
// has not.
export function shadedPixels(picture, rect, colour, background, tolerance = 8) {
  let count = 0;
  for (let y = rect.y; y < rect.y + rect.h; y++) {
    for (let x = rect.x; x < rect.x + rect.w; x++) {
      const seen = picture.pixel(x, y);
      if (!near(seen, colour, tolerance) && !near(seen, background.pixel(x, y), tolerance)) count++;
    }
  }
  return count;
}

export function describeBox(box) {
  return box.count === 0 ? 'nothing' : `${box.w}x${box.h} at (${box.x},${box.y}), ${box.count} pixels`;
}
