ardour {
    ["type"]    = "dsp",
    name        = "Zentrova Program Changes",
    category    = "Utility",
    license     = "MIT",
    author      = "Zentrova tests",
    description = [[Sends a program change and a three-note chord on one tick, every half second from 0.1 s.]]
}

-- The programs, in order; each chord is held 0.4 s. The offline render's
-- MIDI file (measure-program-changes.sh) sends the same.
local programs = { 32, 65, 8, 120, 0 }
local chord = { 60, 64, 67 }
local rate = 48000

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

function dsp_init (sample_rate)
    rate = sample_rate
end

function dsp_run (_, _, n_samples)
    if not Session:transport_rolling () then return end
    local first = Session:transport_sample ()
    local last = first + n_samples
    local count = 1
    local function send (at, data)
        if at >= first and at < last then
            midiout[count] = { time = at - first + 1, data = data }
            count = count + 1
        end
    end
    for i, program in ipairs (programs) do
        local on = rate // 10 + (i - 1) * rate // 2
        send (on, { 0xC0, program })
        for _, note in ipairs (chord) do send (on, { 0x90, note, 100 }) end
        for _, note in ipairs (chord) do send (on + rate * 4 // 10, { 0x80, note, 64 }) end
    end
end
