-- Builds a session with one MIDI track fed by the program change script into
-- the instrument with its factory patches, and exports it
-- ZENTROVA_ARDOUR_EXPORTS times as export-1.wav, export-2.wav...
-- ZENTROVA_ARDOUR_DIR names the work folder.
local dir = os.getenv("ZENTROVA_ARDOUR_DIR")
local exports = tonumber(os.getenv("ZENTROVA_ARDOUR_EXPORTS") or "4")
local rate = 48000

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local session = create_session(dir .. "/session", "session", rate)
assert(session, "the session cannot be created")

local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local info = ARDOUR.LuaAPI.new_plugin_info("Zentrova2", ARDOUR.PluginType.LXVST)
assert(not info:isnil(), "Zentrova2 was not found on LXVST_PATH")
local track = session:new_midi_track(midi, audio, false, info, nil, nil, 1, "Zentrova2",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
local changes = ARDOUR.LuaAPI.new_luaproc(session, "Zentrova Program Changes")
assert(not changes:isnil(), "the program change script was not found")
track:add_processor_by_index(changes, 0, nil, true)

for n = 1, exports do
    local export = session:simple_export()
    export:set_name("export-" .. n)
    export:set_folder(dir)
    export:set_range(0, 3 * rate)
    assert(export:set_preset("5a0c2d3e-7f41-4b6e-9d2a-1c8e3f6b7a90"), "no float WAV export preset")
    assert(export:run_export(), "the export failed")
    print("zentrova: exported " .. n)
end
print("zentrova: done")
close_session()
