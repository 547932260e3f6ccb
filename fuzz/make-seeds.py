#!/usr/bin/env python3
"""Writes fuzz/seeds/<Target>/ from the byte tables and fixtures of the tests."""
import os, shutil

here = os.path.dirname(os.path.abspath(__file__))
seeds = os.path.join(here, "seeds")
csv_file = os.path.join(here, "..", "resources", "data", "DefaultHardwarePatches.csv")

def put(target, name, data):
    folder = os.path.join(seeds, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))

def properties(*values):
    return '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n' + "\n".join("  " + v for v in values) + "\n</PROPERTIES>\n"

patch = ('<patch name="Warm Pad" formatversion="3" createTime="18bcfe5ffff" modTime="18bcfe5ffff" holdMode="1" '
         'splitLow="69" splitHigh="137" arpeggioMode="2" arpeggioSpeed="120" arpeggioLength="10" pickSensitivity="4" '
         'polyForPatch="1" bendRangeForPatch="7" factoryPatch="1" tapTempoEnabled="1" patchTempo="100" '
         'displayedName="Warm pad (live)" slotNumber="17"><melody melodyLen="3">3c 40 43</melody>'
         '<sounds><sound mySoundId="0" programNumber="5" midiMSB="1" midiLSB="2" quantMode="3" transpose="12" volume="90" '
         'dynamicSensitivity="20" dynamicOffset="0" reverb="128" volumeUI="89" reverbUI="127"/></sounds>'
         '<mixerstate>VkMyIQEAAAB4AA==</mixerstate></patch>')
looping = b'<patch name="a"><x\xff<?\xc4\xc0\xc0\xc0??>'
looping_utf8 = '<patch name="a"><x\u00ff<?\u00c4\u00c0\u00c0\u00c0??>'.encode("utf-8")
patch_list_value = '<VALUE name="masterPatchList"><patchlist>' + patch + '<patch name="B"/></patchlist></VALUE>'
settings = properties('<VALUE name="KorvellineVersion" val="1.1.29"/>', patch_list_value,
                      '<VALUE name="favoriteList" val="&lt;patchlist&gt;&lt;patch name=&quot;B&quot; slot=&quot;3&quot;/&gt;&lt;/patchlist&gt;"/>')
update = '<update><win><installer version="1.1.30" link="https://downloads.example.com/setup-1.1.30.exe"/></win></update>'

if os.path.isdir(seeds):
    shutil.rmtree(seeds)

for target in ("XmlDocumentFuzz", "SettingsFileFuzz"):
    put(target, "settings", settings)
    put(target, "mixed-value", properties('<VALUE name="k"><a>t<b><c/></b></a></VALUE>'))
    put(target, "looping", b"<PROPERTIES>" + looping)
    put(target, "cut-utf8", b'<PROPERTIES><VALUE name="k" val="\xe2\x82')
put("XmlDocumentFuzz", "update", update)
put("XmlDocumentFuzz", "forms", "<?xml version=\"1.0\"?>\n<!-- c --><a x = 'y' >t<![CDATA[<raw>]]>&#x20AC;&#65;<!-- x --><b/></a >\n<?pi?>")
put("XmlDocumentFuzz", "pi-then-text", "<patchlist><?pi?>text</patchlist>")
put("XmlDocumentFuzz", "looping-utf8", looping_utf8)

put("UpdateDocumentFuzz", "newer", update)
put("UpdateDocumentFuzz", "two", '<update><win><installer version="1.2" link="https://example.com/b"/></win>'
                                  '<mac><installer version="9" link="x"/></mac><win><installer version="1.1.29.0" link="https://e.com/c"/></win></update>')
put("UpdateDocumentFuzz", "looping", b"<update><x\xff<?\xc4\xc0\xc0\xc0??>")

put("PatchXmlFuzz", "patch", patch)
put("PatchXmlFuzz", "list", "<patchlist>" + patch + '<PATCH name="C" bendRangeForPatch="0"><MELODY melodyLen="2">\n 7F\t"1a" </MELODY></PATCH></patchlist>')
put("PatchXmlFuzz", "huge", '<patch bendRangeForPatch="99999999999"><melody melodyLen="2000000000">3c 40</melody></patch>')

put("PatchFileFuzz", "library", b"QKV\0" + settings.encode())
put("PatchFileFuzz", "escaped", b"QKV\0" + properties('<VALUE name="masterPatchList" val="&lt;patchlist&gt;&lt;patch name=&quot;a&quot;/&gt;&lt;/patchlist&gt;"/>').encode())
put("PatchFileFuzz", "looping", b"QKV\0<PROPERTIES><VALUE name=\"masterPatchList\"><patchlist>" + looping)

with open(csv_file, "rb") as f:
    default_csv = f.read()
lines = default_csv.splitlines()
put("CsvFileFuzz", "default", default_csv)
put("CsvFileFuzz", "short", b"\n".join(lines[:3]) + b"\n")
for i, line in enumerate(lines[:4]):
    put("PatchCsvFuzz", "line%d" % i, line)
put("PatchCsvFuzz", "huge", b"1,\"x\",SUSTAIN,99999999999,-99999999999,Random,P99999999999," + b"4294967296," * 50)

def record(model, command, number, body):
    header = [0x00, 0x01, 0x6e, model, command, (number >> 7) & 0x7f, number & 0x7f]
    rec = header + body[:131] + [0] * (131 - len(body[:131]))
    total = sum(rec) & 0x3fff
    return bytes(rec + [total >> 7, total & 0x7f])

body = [(i * 7) & 0x7f for i in range(131)]
put("HardwareRecordFuzz", "records", bytes([226, 0]) + record(1, 0x21, 5, body) + record(1, 0x41, 5, body))
put("HardwareRecordFuzz", "older", bytes([200, 1]) + record(4, 0x21, 300, [127] * 131) + record(4, 0x41, 300, [0] * 131))

identity = bytes([0xf0, 0x7e, 0x05, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, 0x03, 0x01, 0x02, 0x01, 0x00, 0xf7])
put("DeviceReplyFuzz", "identity", bytes([0x7f]) + identity)
put("DeviceReplyFuzz", "command-reply", bytes([0x11, 0xf0, 0x00, 0x01, 0x6e, 0x04, 0x11, 0x00, 0xf7]))
put("DeviceReplyFuzz", "controller-pairs", bytes([0x05, 0xb0, 0x63, 0x01, 0x62, 0x2d, 0x06, 0x40, 0x26, 0x01, 0xfe]))
put("DeviceReplyFuzz", "patch-reply", bytes([0x21, 0xf0]) + record(1, 0x21, 5, body) + bytes([0xf7]))

def midi_file(time_format, *tracks):
    data = b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big") + len(tracks).to_bytes(2, "big") + (time_format & 0xffff).to_bytes(2, "big")
    for track in tracks:
        data += b"MTrk" + len(track).to_bytes(4, "big") + track
    return data

tempo_track = bytes([0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x01, 0x03]) + b"mel" + bytes([0x00, 0xff, 0x2f, 0x00])
note_track = bytes([0x00, 0x90, 0x3c, 0x64, 0x60, 0x80, 0x3c, 0x00, 0x00, 0xf0, 0x03, 0x7e, 0x09, 0xf7, 0x00, 0xff, 0x2f, 0x00])
put("MidiFileFuzz", "tempo-and-notes", midi_file(96, tempo_track, note_track))
put("MidiFileFuzz", "smpte", midi_file(-6360, note_track))
put("MidiFileFuzz", "running-status", midi_file(480, bytes([0x00, 0x90, 0x3c, 0x64, 0x10, 0x3c, 0x00, 0x83, 0x60, 0x40, 0x10, 0x00, 0xff, 0x2f, 0x00])))

import struct
def frame(payload, magic=0xF00DCAFE, length=None):
    return struct.pack("<II", magic, len(payload) if length is None else length) + payload

for name, data in {
    "hello": frame(b"hello"),
    "win": frame(b"win 0123456789abcdef0123456789abcdef"),
    "lose": frame(b"lose"),
    "answers": frame(b"won") + frame(b"lost") + frame(b"ok") + frame(b"fail"),
    "empty-frame": frame(b""),
    "win-malformed": frame(b"win a b") + frame(b"win"),
    "bad-magic": frame(b"hello", magic=0xFECA0DF0),
    "too-long": frame(b"x", length=65537),
    "short-payload": frame(b"win abc", length=20),
    "zero-inside": frame(b"win abc\x00 def"),
    "cut-utf8": frame(b"win \xc3"),
    "stream": frame(b"hello") + frame(b"win 00ff") + frame(b"lose") + frame(b"", magic=0),
}.items():
    put("ArbitrationFrameFuzz", name, data)

mixer_keys = [c + k for c in ("channel1", "channel2", "channel3", "channel4", "channelHold", "channelVgr")
              for k in ("Volume", "Pan", "Mute", "Solo")] + ["masterVolume", "masterMute"]
mixer_state = "<PATCHMIXERSETTINGS " + " ".join('%s="%s"' % (k, "0.5" if k.endswith("Pan") else "1.0") for k in mixer_keys) + "/>"
put("MixerStateFuzz", "state", mixer_state)
put("MixerStateFuzz", "framed", struct.pack("<II", 0x21324356, len(mixer_state)) + mixer_state.encode() + b"\0")
put("MixerStateFuzz", "looping", b"<PATCHMIXERSETTINGS>" + looping)
put("MixerStateFuzz", "cut-utf8", b'<PATCHMIXERSETTINGS channel1Volume="\xe2\x82')
