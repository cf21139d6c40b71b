"""scripts/install into temporary homes: the version tree, the current link, the command link,
the launcher entry and the icons, each where HOME and XDG_DATA_HOME put them.

Usage: install_test.py --build-dir BUILD --source-dir SOURCE [unittest arguments]
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from PIL import Image

APP_ID = "com.lumacrest.studio"
ICON_SIZES = (32, 128, 256)
BUILD: Path
SOURCE: Path


def project_version() -> str:
    for line in (BUILD / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("CMAKE_PROJECT_VERSION:STATIC="):
            return line.split("=", 1)[1]
    raise AssertionError("no project version in the build's cache")


def desktop_entry(path: Path) -> dict[str, str]:
    values = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith(("#", "[")):
            key, value = line.split("=", 1)
            values[key] = value
    return values


def exec_program(value: str) -> str:
    """The program of an Exec value, read back by the launcher-entry rules: the string escapes
    first, then the quoting of one argument, then the doubled percent signs."""
    text, i = "", 0
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in escapes:
            text += escapes[value[i + 1]]
            i += 2
        else:
            text += value[i]
            i += 1
    if text.startswith('"'):
        assert text.endswith('"') and len(text) >= 2, value
        inner, out, i = text[1:-1], "", 0
        while i < len(inner):
            if inner[i] == "\\":
                assert inner[i + 1] in '"`$\\', value
                out += inner[i + 1]
                i += 2
            else:
                assert inner[i] not in '"`$\\', value
                out += inner[i]
                i += 1
        text = out
    else:
        assert not any(c in text for c in " \t\n\"'\\><~|&;$*?#()`"), value
    return text.replace("%%", "%")


def premultiplied_box_reduce(source: Image.Image, size: int) -> Image.Image:
    return source.convert("RGBa").reduce(source.width // size)


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="lumacrest-install-"))
        self.home = self.scratch / "home"
        self.home.mkdir()
        self.env = {k: v for k, v in os.environ.items() if k != "XDG_DATA_HOME"}
        self.version = project_version()

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def install(self, build_dir: Path | None = None, check: bool = True) -> subprocess.CompletedProcess:
        self.env["HOME"] = str(self.home)
        run = subprocess.run([str(SOURCE / "scripts/install"), "--build-dir", str(build_dir or BUILD)],
                             env=self.env, capture_output=True, text=True, timeout=50)
        if check:
            self.assertEqual(run.returncode, 0, run.stderr)
        return run

    @property
    def root(self) -> Path:
        return self.home / ".local/opt/lumacrest"

    def assert_installed(self, data_home: Path):
        tree = self.root / self.version
        current = self.root / "current"
        self.assertTrue(current.is_symlink())
        self.assertEqual(os.readlink(current), self.version)

        binary = current / "bin/lumacrest-studio"
        self.assertTrue(os.access(binary, os.X_OK))
        self.assertTrue(filecmp.cmp(binary, BUILD / "bin/lumacrest-studio", shallow=False))
        # The studio looks for its resources at <its real path>/../share/lumacrest-studio/builtin.
        builtin = binary.resolve().parent.parent / "share/lumacrest-studio/builtin"
        self.assertEqual(binary.resolve(), tree / "bin/lumacrest-studio")
        source_files = sorted(p.relative_to(SOURCE / "resources/builtin").as_posix()
                              for p in (SOURCE / "resources/builtin").rglob("*") if p.is_file())
        installed_files = sorted(p.relative_to(builtin).as_posix() for p in builtin.rglob("*") if p.is_file())
        self.assertEqual(installed_files, source_files)

        command = self.home / ".local/bin/lumacrest-studio"
        self.assertTrue(command.is_symlink())
        self.assertEqual(os.readlink(command), str(current / "bin/lumacrest-studio"))

        entry = data_home / "applications" / f"{APP_ID}.desktop"
        for path in (entry, tree / "share/applications" / f"{APP_ID}.desktop"):
            validated = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, text=True)
            self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
            self.assertEqual(validated.stdout + validated.stderr, "", path)
        values = desktop_entry(entry)
        # The launcher starts whichever version current names, by its absolute path.
        self.assertEqual(exec_program(values["Exec"]), str(current / "bin/lumacrest-studio"))
        self.assertEqual(values["Icon"], APP_ID)
        self.assertEqual(values["Name"], "Lumacrest")
        self.assertEqual(values["Type"], "Application")
        self.assertEqual(values["Terminal"], "false")

        source_icon = Image.open(SOURCE / "resources/builtin/app-icon.png").convert("RGBA")
        for size in ICON_SIZES:
            for folder in (data_home, tree / "share"):
                path = folder / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
                with Image.open(path) as icon:
                    self.assertEqual(icon.size, (size, size), path)
                    self.assertEqual(icon.mode, "RGBA", path)
                    # Each pixel is the alpha-weighted mean of its square of the source: compared
                    # premultiplied, where both sides round alike to within a level or two.
                    expected = premultiplied_box_reduce(source_icon, size).getdata()
                    for got, want in zip(icon.convert("RGBa").getdata(), expected):
                        self.assertLessEqual(max(abs(x - y) for x, y in zip(got, want)), 2, path)
        self.assertEqual([p.name for p in self.root.iterdir() if p.name.startswith(".")], [])

    def test_fresh_install_into_the_default_folders(self):
        self.install()
        self.assert_installed(self.home / ".local/share")

    def test_xdg_data_home_takes_the_entry_and_the_icons(self):
        self.env["XDG_DATA_HOME"] = str(self.scratch / "data")
        self.install()
        self.assert_installed(self.scratch / "data")
        self.assertFalse((self.home / ".local/share/applications").exists())

    def test_a_relative_xdg_data_home_is_ignored(self):
        self.env["XDG_DATA_HOME"] = "relative/data"
        self.install()
        self.assert_installed(self.home / ".local/share")

    def test_an_earlier_version_stays_and_the_links_flip(self):
        earlier = self.root / "0.0.9"
        (earlier / "bin").mkdir(parents=True)
        (earlier / "bin/lumacrest-studio").write_text("#!/bin/sh\n")
        (self.root / "current").symlink_to("0.0.9")
        (self.home / ".local/bin").mkdir(parents=True)
        (self.home / ".local/bin/lumacrest-studio").symlink_to(earlier / "bin/lumacrest-studio")
        self.install()
        self.assert_installed(self.home / ".local/share")
        self.assertEqual((earlier / "bin/lumacrest-studio").read_text(), "#!/bin/sh\n")

    def test_the_same_version_again_replaces_its_tree(self):
        self.install()
        marker = self.root / self.version / "left-behind"
        marker.write_text("x")
        self.install()
        self.assertFalse(marker.exists())
        self.assert_installed(self.home / ".local/share")

    def test_a_home_with_reserved_characters_gets_a_quoted_exec(self):
        self.home = self.scratch / "a home \"with\" $quotes `and` 50% 'apostrophes'"
        self.home.mkdir()
        self.install()
        self.assert_installed(self.home / ".local/share")

    def test_a_home_with_a_backslash_is_refused(self):
        self.home = self.scratch / "back\\slash"
        self.home.mkdir()
        run = self.install(check=False)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("holds a backslash", run.stderr)
        self.assertFalse((self.home / ".local").exists())

    def test_a_folder_without_a_build_installs_nothing(self):
        empty = self.scratch / "empty"
        empty.mkdir()
        run = self.install(build_dir=empty, check=False)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("is not a configured build folder", run.stderr)
        self.assertFalse((self.home / ".local").exists())


def main():
    global BUILD, SOURCE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--source-dir", required=True, type=Path)
    args, rest = parser.parse_known_args()
    BUILD, SOURCE = args.build_dir.resolve(), args.source_dir.resolve()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
