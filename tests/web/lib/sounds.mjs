// The length of each of the game's sound files, read from the files
// themselves, so a Web Audio start can be told apart by what it plays.
import { readFileSync, readdirSync } from 'node:fs';
import { basename, join } from 'node:path';

function wavSeconds(file) {
  let rate = 0, blockAlign = 0;
  for (let at = 12; at + 8 <= file.length;) {
    const id = file.toString('ascii', at, at + 4);
    const size = file.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      rate = file.readUInt32LE(at + 12);
      blockAlign = file.readUInt16LE(at + 20);
    } else if (id === 'data') {
      return size / blockAlign / rate;
    }
    at += 8 + size + (size % 2);
  }
  throw new Error('no data chunk');
}

// Ogg Vorbis: the last page's granule position counts the samples, the
// identification header gives the rate.
function oggSeconds(file) {
  const header = file.indexOf(Buffer.from('\x01vorbis', 'latin1'));
  const rate = file.readUInt32LE(header + 12);
  const lastPage = file.lastIndexOf(Buffer.from('OggS'));
  return Number(file.readBigUInt64LE(lastPage + 6)) / rate;
}

// {name: seconds} for every sound in <data>/sounds, named without extension.
export function soundLengths(dataDir) {
  const lengths = {};
  const dir = join(dataDir, 'sounds');
  for (const entry of readdirSync(dir)) {
    const file = readFileSync(join(dir, entry));
    if (entry.endsWith('.wav')) lengths[basename(entry, '.wav')] = wavSeconds(file);
    if (entry.endsWith('.ogg')) lengths[basename(entry, '.ogg')] = oggSeconds(file);
  }
  return lengths;
}

// The sound names of a list of started lengths; '?' for one that matches none.
export function namesOf(starts, lengths) {
  return starts.map((seconds) => {
    const match = Object.entries(lengths).find(([, length]) => Math.abs(length - seconds) < 0.002);
    return match ? match[0] : '?';
  });
}
