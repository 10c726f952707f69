#!/usr/bin/env python3
"""The yardstick for ioctl-code's speed: a decoder of the same output written as plainly as a
user would in a minute, a dict of names, int(line, 16), one formatted write a line, no
validation. Reads codes from standard input, one a line."""
import re
import sys
from pathlib import Path

DEVICE_NAMES = {i + 1: name for i, name in enumerate("""
BEEP CD_ROM CD_ROM_FILE_SYSTEM CONTROLLER DATALINK DFS DISK DISK_FILE_SYSTEM FILE_SYSTEM
INPORT_PORT KEYBOARD MAILSLOT MIDI_IN MIDI_OUT MOUSE MULTI_UNC_PROVIDER NAMED_PIPE NETWORK
NETWORK_BROWSER NETWORK_FILE_SYSTEM NULL PARALLEL_PORT PHYSICAL_NETCARD PRINTER SCANNER
SERIAL_MOUSE_PORT SERIAL_PORT SCREEN SOUND STREAMS TAPE TAPE_FILE_SYSTEM TRANSPORT UNKNOWN
VIDEO VIRTUAL_DISK WAVE_IN WAVE_OUT 8042_PORT NETWORK_REDIRECTOR BATTERY BUS_EXTENDER MODEM
VDM MASS_STORAGE SMB KS CHANGER SMARTCARD ACPI DVD FULLSCREEN_VIDEO DFS_FILE_SYSTEM DFS_VOLUME
SERENUM TERMSRV KSEC FIPS INFINIBAND""".split())}
DEVICE_NAMES.update({0x3E: "VMBUS", 0x3F: "CRYPT_PROVIDER", 0x40: "WPD", 0x41: "BLUETOOTH", 0x42: "MT_COMPOSITE",
                     0x43: "MT_TRANSPORT", 0x44: "BIOMETRIC", 0x45: "PMI", 0x46: "EHSTOR", 0x47: "DEVAPI",
                     0x48: "GPIO", 0x49: "USBEX", 0x8000: "USB_SCAN"})
DEVICE_NAMES.update({0x50 + i: name for i, name in enumerate("""
CONSOLE NFP SYSENV VIRTUAL_BLOCK POINT_OF_SERVICE STORAGE_REPLICATION TRUST_ENV UCM UCMTCPCI
PERSISTENT_MEMORY NVDIMM HOLOGRAPHIC SDFXHCI UCMUCSI PRM EVENT_COLLECTOR USB4 SOUNDWIRE
FABRIC_NVME SVM HARDWARE_ACCELERATOR I3C""".split())})
ACCESS = ["FILE_ANY_ACCESS", "FILE_READ_ACCESS", "FILE_WRITE_ACCESS", "FILE_WRITE_ACCESS | FILE_READ_ACCESS"]
METHOD = ["METHOD_BUFFERED", "METHOD_IN_DIRECT", "METHOD_OUT_DIRECT", "METHOD_NEITHER"]

NAMES = {}
table = Path(__file__).resolve().parent.parent.parent / "cli" / "known_codes" / "known_codes.inc"
for name, code in re.findall(r"KNOWN_CODE\((\w+), (0x[0-9A-F]+),", table.read_text()):
    NAMES[int(code, 16)] = NAMES[int(code, 16)] + "," + name if int(code, 16) in NAMES else name

out = sys.stdout
for line in sys.stdin:
    value = int(line, 16)
    device, function = value >> 16, (value >> 2) & 0xFFF
    access, method = (value >> 14) & 3, value & 3
    name = DEVICE_NAMES.get(device)
    device_text = f"{name} (0x{device:X})" if name else f"0x{device:X}"
    out.write(f"0x{value:08X}\t{device_text}\t0x{function:X}\t{ACCESS[access]} ({access})\t"
              f"{METHOD[method]} ({method})\tcommon={device >> 15}\tcustom={function >> 11}"
              f"\tnames={NAMES.get(value, '-')}\n")
