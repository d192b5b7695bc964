#!/usr/bin/env bash
# Measures MIDI program changes in Ardour's exports against the offline
# render. Ardour's headless session tool (Debian package "ardour") plays, on
# a MIDI track into the instrument with its factory patches, a program change
# and a three-note chord on one tick every half second (programs 32, 65, 8,
# 120, 0), and exports the session several times; the command-line host
# renders the same MIDI offline, and each program's chord alone from a fresh
# instance. For each chord it prints the peak and the RMS over the 0.4 s it
# is held, and which program's chord alone its spectrum is nearest; for each
# export, how far its level over time (50 ms steps) and its samples are from
# the offline render's. Ardour runs the engine in real time before an export
# starts, so free-running modulation starts elsewhere each time.
#
#   tests/ardour/measure-program-changes.sh [build folder] [exports]
#
# A measurement on demand, not a test: it passes or fails nothing. Its work
# folder goes in TMPDIR (else /tmp) and is kept when ZENTROVA_KEEP is set.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
exports="${2:-4}"
command -v ardour7-lua > /dev/null || { echo "ardour7-lua is not installed (Debian package ardour)"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zentrova-program-changes-XXXXXX")"
if [ -n "${ZENTROVA_KEEP:-}" ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_DATA_DIRS="$HOME/share" XDG_CONFIG_DIRS="$HOME/etc"
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export" "$XDG_CACHE_HOME" \
  "$XDG_DATA_HOME" "$XDG_DATA_DIRS" "$XDG_CONFIG_DIRS"
cp "$here/zentrova_program_changes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
# Exports in 32-bit float: Ardour's own WAV preset is 16-bit with dither,
# which clips the overshoots this measures. Without the loudness analysis:
# freeing its analyser is where Ardour 7.3 crashes after an export.
sed -e 's/dd4f6f30-f054-4e0a-8d91-67eed5d79153/6b1f0e2a-3c5d-4e7f-8a9b-0c1d2e3f4a5b/' -e 's/SF_16/SF_Float/' \
  -e 's/D_Shaped/D_None/' -e 's/Wav (Tagged)/Float WAV/' -e 's/analyse="1"/analyse="0"/' \
  "/usr/share/ardour7/export/WAV (tagged).format" \
  > "$XDG_CONFIG_HOME/ardour7/export/float.format"
cat > "$XDG_CONFIG_HOME/ardour7/export/float.preset" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="5a0c2d3e-7f41-4b6e-9d2a-1c8e3f6b7a90" name="Float WAV">
  <ExportFormat id="6b1f0e2a-3c5d-4e7f-8a9b-0c1d2e3f4a5b"/>
  <ExportFilename><Folder relative="1" path="export"/><Field name="timespan" enabled="1"/></ExportFilename>
</ExportPreset>
XML

export LXVST_PATH="$work/vst"
mkdir -p "$LXVST_PATH"
cp -r "$build/Zentrova2.vst" "$LXVST_PATH/"
plugin="$LXVST_PATH/Zentrova2.vst/Contents/x86_64-linux/Zentrova2.so"
touch -d '-1 minute' "$plugin"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -q -f "$plugin"

# The same MIDI for the command-line host: 480 ticks a quarter at 120 BPM,
# 50 samples a tick at 48 kHz; and the chord alone, for each program.
python3 - "$work" << 'PYTHON'
import struct, sys
def varint(n):
    out = [n & 0x7F]
    while n > 0x7F:
        n >>= 7
        out.insert(0, 0x80 | (n & 0x7F))
    return bytes(out)
def smf(path, events):
    track, now = b"\x00\xff\x51\x03\x07\xa1\x20", 0  # 120 BPM
    for tick, data in sorted(events, key=lambda e: e[0]):
        track += varint(tick - now) + bytes(data)
        now = tick
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
def chord_events(on, program):
    head = [(on, (0xC0, program))] if program is not None else []
    return head + [(on, (0x90, n, 100)) for n in (60, 64, 67)] + [(on + 384, (0x80, n, 64)) for n in (60, 64, 67)]
smf(sys.argv[1] + "/changes.mid", [e for i, p in enumerate((32, 65, 8, 120, 0)) for e in chord_events(96 + 480 * i, p)])
smf(sys.argv[1] + "/chord.mid", chord_events(96, None))
PYTHON
"$build/zentrova-host" "$plugin" --midi "$work/changes.mid" --seconds 3 --out "$work/offline.wav" > /dev/null
for program in 32 65 8 120 0; do
  "$build/zentrova-host" "$plugin" --set-program "$program" --midi "$work/chord.mid" --seconds 0.6 \
    --out "$work/alone-$program.wav" > /dev/null
done

# Should Ardour's session tool crash all the same, the session is tried
# again from a clean start, up to three times.
export ZENTROVA_ARDOUR_DIR="$work/ardour" ZENTROVA_ARDOUR_EXPORTS="$exports"
for attempt in 1 2 3; do
  rm -rf "$ZENTROVA_ARDOUR_DIR"
  timeout 600 ardour7-lua "$here/program-change-session.lua" > "$work/ardour.log" 2>&1 || true
  grep -q "^zentrova: done" "$work/ardour.log" && break
  grep -q "^Error:" "$work/ardour.log" && { cat "$work/ardour.log"; exit 1; }
  echo "ardour crashed (attempt $attempt)"
done
grep -q "^zentrova: done" "$work/ardour.log" || { tail -n 20 "$work/ardour.log"; exit 1; }

python3 - "$work" "$exports" << 'PYTHON'
import cmath, math, struct, sys
work, exports = sys.argv[1], int(sys.argv[2])
rate, programs = 48000, (32, 65, 8, 120, 0)
onsets = [4800 + 24000 * i for i in range(len(programs))]
held = 19200

def frames(path):
    """The stereo frames of a float WAV file, as (left, right)."""
    with open(path, "rb") as f:
        data = f.read()
    at, samples = 12, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind == b"fmt ":
            assert struct.unpack("<HH", data[at + 8:at + 12]) == (3, 2), path + " is not stereo float"
        elif kind == b"data":
            samples = struct.unpack("<%df" % (size // 4), data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    return samples[0::2], samples[1::2]

def peak_rms(x, start, length):
    part = [v for ch in x for v in ch[start:start + length]]
    return max(abs(v) for v in part), math.sqrt(sum(v * v for v in part) / len(part))

def fft(a):
    n = len(a)
    if n == 1:
        return a
    even, odd = fft(a[0::2]), fft(a[1::2])
    turn = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + turn[k] for k in range(n // 2)] + [even[k] - turn[k] for k in range(n // 2)]

def shape(x, start):
    """Third-octave band levels (dB) of the chord after its first 30 ms, less their mean."""
    size, power = 4096, [0.0] * 2049
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / size) for i in range(size)]
    for frame in range(start + 1440, start + held - size + 1, size):
        mono = [(x[0][i] + x[1][i]) * window[i - frame] for i in range(frame, frame + size)]
        power = [p + abs(c) ** 2 for p, c in zip(power, fft(mono)[:2049])]
    bands = []
    for b in range(17, 43):  # 50 Hz to 16 kHz
        low, high = 10 ** (b / 10) / 2 ** (1 / 6), 10 ** (b / 10) * 2 ** (1 / 6)
        bins = power[int(low * size / rate) + 1:int(high * size / rate) + 1]
        bands.append(10 * math.log10(sum(bins) + 1e-20))
    floor = max(bands) - 60
    bands = [max(v, floor) for v in bands]
    mean = sum(bands) / len(bands)
    return [v - mean for v in bands]

def nearest(x, start):
    mine = shape(x, start)
    distance = {p: sum(abs(a - b) for a, b in zip(mine, alone[p])) / len(mine) for p in programs}
    best = min(distance, key=distance.get)
    return best, distance

def correlation(x, y, start):
    a = [x[ch][i] for ch in (0, 1) for i in range(start, start + held)]
    b = [y[ch][i] for ch in (0, 1) for i in range(start, start + held)]
    return sum(p * q for p, q in zip(a, b)) / (math.sqrt(sum(v * v for v in a) * sum(v * v for v in b)) or 1.0)

def levels(x, window=2400):
    return [math.sqrt(sum(v * v for ch in x for v in ch[i:i + window]) / (2 * window))
            for i in range(0, len(x[0]) - window + 1, window)]

alone = {p: shape(frames(f"{work}/alone-{p}.wav"), 4800) for p in programs}
renders = [("offline", frames(f"{work}/offline.wav"))]
renders += [(f"export {n}", frames(f"{work}/ardour/export-{n}.wav")) for n in range(1, exports + 1)]
offline = renders[0][1]

# early: RMS over the first 20 ms after the tick, the 5 ms fade of the chord
# before left out (a chord that starts a block late is silent there);
# corr: correlation with the offline render over the held chord, sample for
# sample.
print("chord program  render      peak    RMS   early  corr  nearest program alone (mean band distance)")
for c, (program, on) in enumerate(zip(programs, onsets)):
    for name, x in renders:
        peak, rms = peak_rms(x, on, held)
        best, distance = nearest(x, on)
        second = min((p for p in programs if p != best), key=distance.get)
        early = peak_rms(x, on + 240, 960)[1]
        mark = "silent" if peak < 0.002 else "right" if best == program else "WRONG"
        print(f"{c + 1:5} {program:7}  {name:9} {peak:6.3f} {rms:6.4f} {early:7.4f} {correlation(x, offline, on):5.2f}"
              f"  {best:3} {mark} ({distance[best]:.1f} dB; next {second} at {distance[second]:.1f} dB)")
print()
reference = levels(offline)
loudest = max(reference)
for (name, x), (_, before) in zip(renders[1:], renders):
    if before is not offline:
        largest = [max(abs(x[ch][i] - before[ch][i]) for ch in (0, 1) for i in range(on, on + rate // 2)) for on in onsets]
        print(f"{name} against the export before it, largest difference per chord: "
              + " ".join(f"{d:.2g}" for d in largest))
    n = min(len(x[0]), len(offline[0]))
    difference = [abs(x[ch][i] - offline[ch][i]) for ch in (0, 1) for i in range(n)]
    signal = math.sqrt(sum(v * v for ch in offline for v in ch[:n]) / (2 * n))
    error = math.sqrt(sum(d * d for d in difference) / len(difference))
    level = max(abs(a - b) for a, b in zip(levels(x), reference)) / loudest
    print(f"{name}: levels within {100 * level:.1f}% of the loudest; difference from the offline render"
          f" {20 * math.log10(error / signal + 1e-12):.1f} dB against its RMS, at most {max(difference):.4f}")
PYTHON
