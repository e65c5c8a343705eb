"""What a user installs: the install tree, the Debian package and the Windows zip with the programs' resources.

    package_test.py linux BUILD VERSION     cmake --install into a scratch root, cpack -G DEB, validators, lintian
    package_test.py windows BUILD VERSION   cpack -G ZIP, and the exe's icon, version information and manifest"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

BUILD, VERSION = os.path.abspath(sys.argv[2]), sys.argv[3]
APP = "org.brevita.BrevitaProof"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
IPADIC_SOURCE = "/var/lib/mecab/dic/ipadic-utf8"
IPADIC_FILES = ("char.bin", "dicrc", "matrix.bin", "sys.dic", "unk.dic")
LINUX_FILES = {
    "usr/bin/BrevitaProof", "usr/bin/brevita-check",
    f"usr/share/applications/{APP}.desktop",
    f"usr/share/metainfo/{APP}.metainfo.xml",
    f"usr/share/icons/hicolor/scalable/apps/{APP}.svg",
    *(f"usr/share/icons/hicolor/{n}x{n}/apps/{APP}.png" for n in ICON_SIZES),
    "usr/share/man/man1/brevita-check.1.gz", "usr/share/man/man1/BrevitaProof.1.gz",
    "usr/share/doc/brevita/copyright", "usr/share/doc/brevita/changelog.gz",
}


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


def cpack(generator, folder, name):
    """The package cpack makes of the build, in `folder`; its path."""
    done = run("cpack", "-G", generator, "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", folder)
    assert done.returncode == 0, done.stdout + done.stderr
    package = os.path.join(folder, name)
    assert os.path.exists(package), os.listdir(folder)
    return package


def files_under(root):
    return {os.path.relpath(os.path.join(d, f), root) for d, _, names in os.walk(root) for f in names}


def png_size(path):
    with open(path, "rb") as png:
        head = png.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    return entry


class InstallTree(unittest.TestCase):
    """cmake --install as a package builder runs it (prefix /usr, into a scratch root)."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.root = cls.scratch.name
        done = run("cmake", "--install", BUILD, "--prefix", "/usr", env={**os.environ, "DESTDIR": cls.root})
        assert done.returncode == 0, done.stdout + done.stderr

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_holds_exactly_the_program_files(self):
        self.assertEqual(files_under(self.root), LINUX_FILES)
        for program in ("usr/bin/BrevitaProof", "usr/bin/brevita-check"):
            self.assertTrue(os.access(self.path(program), os.X_OK), program)

    def test_desktop_entry_validates_and_points_at_what_is_installed(self):
        desktop = self.path(f"usr/share/applications/{APP}.desktop")
        done = run("desktop-file-validate", desktop)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
        entry = desktop_entry(desktop)
        self.assertTrue(os.path.exists(self.path("usr/bin/" + entry["Exec"].split()[0])), entry["Exec"])
        self.assertEqual(entry["Icon"], APP)
        self.assertEqual(entry["StartupWMClass"], "BrevitaProofApp")  # the class the program gives its window

    def test_icons_have_their_theme_sizes(self):
        for n in ICON_SIZES:
            self.assertEqual(png_size(self.path(f"usr/share/icons/hicolor/{n}x{n}/apps/{APP}.png")), (n, n))
        svg = ElementTree.parse(self.path(f"usr/share/icons/hicolor/scalable/apps/{APP}.svg")).getroot()
        self.assertEqual(svg.get("viewBox"), "0 0 256 256")

    def test_metainfo_validates_and_names_this_release(self):
        metainfo = self.path(f"usr/share/metainfo/{APP}.metainfo.xml")
        done = run("appstreamcli", "validate", "--no-net", "--no-color", metainfo)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.find("id").text, APP)
        self.assertEqual(component.find("releases/release").get("version"), VERSION)
        launchable = component.find("launchable").text
        self.assertTrue(os.path.exists(self.path(f"usr/share/applications/{launchable}")), launchable)

    def test_manual_pages_render_without_warnings(self):
        for page, name in (("brevita-check.1.gz", "brevita-check"), ("BrevitaProof.1.gz", "BrevitaProof")):
            with gzip.open(self.path("usr/share/man/man1/" + page), "rt", encoding="utf-8") as source:
                text = source.read()
            done = run("groff", "-man", "-ww", "-z", input=text)
            self.assertEqual((done.returncode, done.stderr), (0, ""), page)
            self.assertIn(f'"Brevita {VERSION}"', text)
            self.assertRegex(text, rf"\.SH NAME\n{name} \\- ")


class DebianPackage(unittest.TestCase):
    """cpack -G DEB: the same files, dependencies worked out, and nothing lintian calls an error."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.deb = cpack("DEB", cls.scratch.name, f"brevita_{VERSION}_amd64.deb")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def field(self, name):
        return run("dpkg-deb", "--field", self.deb, name).stdout.strip()

    def test_files_and_control_fields(self):
        listing = run("dpkg-deb", "--contents", self.deb).stdout.splitlines()
        files = {line.split()[5][2:] for line in listing if not line.startswith("d")}
        self.assertEqual(files, LINUX_FILES)
        self.assertTrue(all(" root/root " in line for line in listing))
        self.assertEqual(self.field("Package"), "brevita")
        self.assertEqual(self.field("Version"), VERSION)
        depends = {d.split()[0] for d in self.field("Depends").split(", ")}
        # The fonts drawn with and MeCab's dictionary are named; the libraries come from dpkg-shlibdeps.
        self.assertLessEqual({"fonts-noto-cjk", "fonts-symbola", "mecab-ipadic-utf8", "libsdl2-2.0-0", "libcurl4",
                              "libfontconfig1", "libmecab2", "libmd4c0", "libyaml-cpp0.7", "libpcre2-8-0"}, depends)

    def test_lintian_finds_no_error(self):
        done = run("lintian", "--no-tag-display-limit", self.deb)
        errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], done.stdout)


class WindowsZip(unittest.TestCase):
    """cpack -G ZIP of the Windows build: both programs, README, LICENSE, the third-party notice and MeCab's
    dictionary beside the programs."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.zip = cpack("ZIP", cls.scratch.name, f"brevita-{VERSION}-win64.zip")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_holds_both_programs_and_the_texts(self):
        with zipfile.ZipFile(self.zip) as archive:
            names = {name.split("/", 1)[1] for name in archive.namelist() if not name.endswith("/")}
            dictionary = {"ipadic/" + name for name in IPADIC_FILES}
            self.assertEqual(names, {"BrevitaProof.exe", "brevita-check.exe", "README.md", "LICENSE.txt",
                                     "THIRD-PARTY-NOTICES.txt", *dictionary})
            self.assertIn(b"MIT License", archive.read(f"brevita-{VERSION}-win64/LICENSE.txt"))
            notices = archive.read(f"brevita-{VERSION}-win64/THIRD-PARTY-NOTICES.txt").decode("utf-8")
            for shipped in ("Dear ImGui", "nlohmann/json", "MD4C", "MeCab", "IPADIC", "yaml-cpp", "PCRE2", "MinGW-w64"):
                self.assertIn(shipped, notices)
            # The dictionary as Debian compiled it (same byte order), which the program reads beside the exe.
            for name in IPADIC_FILES:
                with open(os.path.join(IPADIC_SOURCE, name), "rb") as source:
                    self.assertEqual(archive.read(f"brevita-{VERSION}-win64/ipadic/{name}"), source.read(), name)


class WindowsResources(unittest.TestCase):
    """The program's icon, version information and manifest, read from the exe as Windows reads them."""

    @classmethod
    def setUpClass(cls):
        import pefile
        cls.pefile = pefile
        cls.exe = pefile.PE(os.path.join(BUILD, "BrevitaProof.exe"))

    def resources(self, kind):
        """{name or id: bytes} of one resource type."""
        found = {}
        self.assertTrue(hasattr(self.exe, "DIRECTORY_ENTRY_RESOURCE"), "the exe has no resources")
        for entry in self.exe.DIRECTORY_ENTRY_RESOURCE.entries:
            if entry.id != self.pefile.RESOURCE_TYPE[kind]:
                continue
            for named in entry.directory.entries:
                for language in named.directory.entries:
                    data = language.data.struct
                    found[named.id or str(named.name)] = self.exe.get_data(data.OffsetToData, data.Size)
        return found

    def test_icon_group_holds_the_small_and_the_large_icon(self):
        groups = self.resources("RT_GROUP_ICON")
        self.assertEqual(len(groups), 1)
        group = next(iter(groups.values()))
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = {group[6 + 14 * i] or 256 for i in range(count)}  # width 0 means 256
        self.assertLessEqual({16, 32, 48, 256}, sizes)
        self.assertEqual(len(self.resources("RT_ICON")), count)

    def test_version_information_is_the_project_version(self):
        self.exe.parse_data_directories([self.pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
        strings = {}
        for info in self.exe.FileInfo[0]:
            for table in getattr(info, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        self.assertEqual(strings.get("ProductVersion"), VERSION)
        self.assertEqual(strings.get("FileVersion"), VERSION)
        self.assertEqual(strings.get("ProductName"), "Brevita Article Proofreading")
        self.assertEqual(strings.get("OriginalFilename"), "BrevitaProof.exe")
        fixed = self.exe.VS_FIXEDFILEINFO[0]
        major, minor, patch = (int(n) for n in VERSION.split("."))
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), ((major << 16) | minor, patch << 16))

    def test_manifest_asks_for_per_monitor_dpi_utf8_and_common_controls_6(self):
        manifests = self.resources("RT_MANIFEST")
        self.assertEqual(list(manifests), [1])  # id 1: the manifest Windows applies to a program
        root = ElementTree.fromstring(manifests[1])
        settings = {element.tag.split("}")[1]: element.text for element in root.iter()
                    if element.tag.startswith("{http://schemas.microsoft.com/SMI/")}
        self.assertEqual(settings.get("dpiAwareness"), "PerMonitorV2")
        self.assertEqual(settings.get("activeCodePage"), "UTF-8")
        identities = [element.attrib for element in root.iter("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")]
        self.assertIn("Microsoft.Windows.Common-Controls",
                      [i.get("name") for i in identities if i.get("version", "").startswith("6.")])


if __name__ == "__main__":
    suites = {"linux": [InstallTree, DebianPackage], "windows": [WindowsZip, WindowsResources]}[sys.argv[1]]
    loader = unittest.TestLoader()
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in suites))
    sys.exit(0 if result.wasSuccessful() else 1)
