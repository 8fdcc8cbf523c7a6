#!/usr/bin/env python3
"""check-manifest.py EXE ARCH [ALLOWED_IMPORTS]

Reads the application manifest back out of a built Windows executable (resource type RT_MANIFEST,
id 1, in the .rsrc section) and checks it: the program runs with the caller's rights (asInvoker,
no UI access), which turns file virtualization off; it names Windows Vista, 7, 8, 8.1 and 10/11 as
supported; it is in the form Windows XP loads (trustInfo in the asm.v2 namespace, an assembly
identity for ARCH) and holds nothing else. The executable's own version fields must still allow
Windows XP (5.1; 5.2 for the 64-bit XP).

Whether the executable loads on Windows XP depends on its imports too: with ALLOWED_IMPORTS (lines
"DLL function", "#" comments: tests/pe/allowed-imports.txt) every function it imports must be on
that list, and only then is it called loadable on XP. Without a list the imports are not judged,
and the check says so instead.
"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V2 = "urn:schemas-microsoft-com:asm.v2"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}
ALLOWED_ELEMENTS = {
    f"{{{ASM_V1}}}assembly", f"{{{ASM_V1}}}assemblyIdentity",
    f"{{{ASM_V2}}}trustInfo", f"{{{ASM_V2}}}security", f"{{{ASM_V2}}}requestedPrivileges",
    f"{{{ASM_V2}}}requestedExecutionLevel",
    f"{{{COMPAT}}}compatibility", f"{{{COMPAT}}}application", f"{{{COMPAT}}}supportedOS",
}


class PeImage:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        self.optional = pe + 24
        magic = struct.unpack_from("<H", data, self.optional)[0]
        self.is64 = magic == 0x20B
        directories = self.optional + (112 if self.is64 else 96)
        self.import_rva = struct.unpack_from("<I", data, directories + 1 * 8)[0]
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        table = self.optional + optional_size
        self.sections = [struct.unpack_from("<8sIIII", data, table + 40 * i)
                         for i in range(sections)]

    def versions(self):
        """(operating system, subsystem) versions the image declares it needs."""
        os_major, os_minor = struct.unpack_from("<HH", self.data, self.optional + 40)
        sub_major, sub_minor = struct.unpack_from("<HH", self.data, self.optional + 48)
        return (os_major, os_minor), (sub_major, sub_minor)

    def offset(self, rva):
        for _, size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(size, raw_size):
                return raw_offset + rva - address
        raise ValueError(f"RVA {rva:#x} in no section")

    def string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imports(self):
        """(dll in lower case, function) of every function imported by name."""
        if self.import_rva == 0:
            return []
        found = []
        thunk_format, ordinal_flag = ("<Q", 1 << 63) if self.is64 else ("<I", 1 << 31)
        thunk_size = struct.calcsize(thunk_format)
        at = self.offset(self.import_rva)
        while True:
            names, _, _, dll, slots = struct.unpack_from("<IIIII", self.data, at)
            if dll == 0:
                return found
            thunk = self.offset(names or slots)
            while True:
                entry = struct.unpack_from(thunk_format, self.data, thunk)[0]
                if entry == 0:
                    break
                if not entry & ordinal_flag:
                    found.append((self.string(dll).lower(), self.string(entry + 2)))
                thunk += thunk_size
            at += 20

    def entries(self, directory_rva):
        """(id or name offset, is_directory, target rva relative to the resource section)."""
        at = self.offset(self.resource_rva + directory_rva)
        named, numbered = struct.unpack_from("<12xHH", self.data, at)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
            yield name, bool(target & 0x80000000), target & 0x7FFFFFFF

    def resource(self, type_id, resource_id):
        """The bytes of the first language of resource (type_id, resource_id), or None."""
        for type_name, _, types in self.entries(0):
            if type_name != type_id:
                continue
            for name, _, languages in self.entries(types):
                if name != resource_id:
                    continue
                for _, _, entry in self.entries(languages):
                    rva, size = struct.unpack_from("<II", self.data,
                                                   self.offset(self.resource_rva + entry))
                    start = self.offset(rva)
                    return self.data[start:start + size]
        return None


def check(exe, arch):
    failures = []
    image = PeImage(open(exe, "rb").read())
    oldest = (5, 2) if image.is64 else (5, 1)
    for what, version in zip(("operating system", "subsystem"), image.versions()):
        if version > oldest:
            failures.append(f"{what} version {version} rules out Windows XP")
    if image.resource_rva == 0:
        return failures + ["no resources"]
    manifest = image.resource(RT_MANIFEST, 1)
    if manifest is None:
        return failures + ["no application manifest (RT_MANIFEST 1)"]
    root = ET.fromstring(manifest)
    if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        failures.append(f"root element {root.tag} {root.attrib}")
    for element in root.iter():
        if element.tag not in ALLOWED_ELEMENTS:
            failures.append(f"unexpected element {element.tag}")
    identity = root.findall(f"{{{ASM_V1}}}assemblyIdentity")
    if len(identity) != 1 or identity[0].get("processorArchitecture") != arch or \
            identity[0].get("type") != "win32":
        failures.append(f"assembly identity {[i.attrib for i in identity]}, want {arch}")
    levels = root.findall(f"{{{ASM_V2}}}trustInfo/{{{ASM_V2}}}security/"
                          f"{{{ASM_V2}}}requestedPrivileges/{{{ASM_V2}}}requestedExecutionLevel")
    if [level.attrib for level in levels] != [{"level": "asInvoker", "uiAccess": "false"}]:
        failures.append(f"execution level {[level.attrib for level in levels]}")
    systems = [os.get("Id") for os in root.iter(f"{{{COMPAT}}}supportedOS")]
    if sorted(systems) != sorted(SUPPORTED_OS):
        failures.append(f"supported systems {systems}")
    return failures


def allowed_imports(path):
    allowed = set()
    for line in open(path):
        words = line.split("#")[0].split()
        if len(words) >= 2:
            allowed.add((words[0].lower(), words[1]))
    return allowed


def check_imports(exe, path):
    imported = PeImage(open(exe, "rb").read()).imports()
    if not imported:
        return ["no imported functions found"]
    allowed = allowed_imports(path)
    return [f"imports {dll} {function}, which is not on {path.split('/')[-1]}: "
            f"not loadable on XP" for dll, function in imported if (dll, function) not in allowed]


def main():
    exe, arch = sys.argv[1], sys.argv[2]
    imports_list = sys.argv[3] if len(sys.argv) > 3 else None
    failures = check(exe, arch)
    if imports_list:
        failures += check_imports(exe, imports_list)
    for failure in failures:
        print(f"{exe}: {failure}")
    if not failures and imports_list:
        print(f"{exe}: manifest asInvoker, {arch}, Vista to 10/11; imports on "
              f"{imports_list.split('/')[-1]}: loadable on XP")
    elif not failures:
        print(f"{exe}: manifest asInvoker, {arch}, Vista to 10/11, in the form XP reads "
              f"(imports not judged)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
