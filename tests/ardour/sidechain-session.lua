-- The effect on an audio track, played by a MIDI track through a MIDI
-- sidechain, as the README tells an Ardour user to set it up: exported once
-- with the MIDI track connected to the sidechain alone ("unwired") and once
-- more after the sidechain's MIDI is wired to the plug-in's MIDI input
-- ("wired"). ZENTROVA_ARDOUR_DIR names the work folder.
local dir = os.getenv("ZENTROVA_ARDOUR_DIR") .. "/sidechain"
local rate = 48000
local midi = ARDOUR.DataType("midi")

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local session = create_session(dir, "sidechain", rate)
assert(session, "the session cannot be created")

-- The notes: a MIDI track with no instrument.
local notes_track = session:new_midi_track(ARDOUR.ChanCount(midi, 1), ARDOUR.ChanCount(midi, 1), false,
    ARDOUR.PluginInfo(), nil, nil, 1, "Notes", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true,
    false):front()
local notes = ARDOUR.LuaAPI.new_luaproc(session, "Zentrova Test Notes")
assert(not notes:isnil(), "the note script was not found")
notes_track:add_processor_by_index(notes, 0, nil, true)

-- The effect on an audio track.
local audio_track = session:new_audio_track(2, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true, false):front()
local effect = ARDOUR.LuaAPI.new_plugin(session, "Zentrova2FX", ARDOUR.PluginType.LXVST, "")
assert(not effect:isnil(), "Zentrova2FX was not found on LXVST_PATH")
audio_track:add_processor_by_index(effect, 0, nil, true)

-- A sidechain with one MIDI input, which the MIDI track's output feeds.
assert(audio_track:add_sidechain(effect), "the sidechain cannot be added")
local insert = effect:to_plugininsert()
local sidechain = insert:sidechain_input()
assert(sidechain:add_port("", nil, midi) == 0, "the sidechain takes no MIDI input")
assert(sidechain:remove_port(sidechain:audio(0), nil) == 0, "the sidechain keeps its audio input")
assert(notes_track:output():midi(0):connect(sidechain:midi(0):name()) == 0, "the MIDI track cannot feed the sidechain")

local function export(name)
    local export = session:simple_export()
    export:set_name(name)
    export:set_folder(dir)
    export:set_range(0, 3 * rate)
    assert(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
    assert(export:run_export(), "the export failed")
end

export("unwired")
-- The plug-in's MIDI input (pin 0) from the sidechain's MIDI (the insert's
-- MIDI input 0: the audio track carries none of its own).
local map = insert:input_map(0)
map:set(midi, 0, 0)
insert:set_input_map(0, map)
export("wired")
print("zentrova: done")
close_session()
