"""Checks the layering of the sources: which folder of src/ may include or link which.

Data flows down the folders and never back up, and the headless core never sees the window
toolkit. A compiler accepts an include across a forbidden edge as long as the include path
reaches it, so this reads every #include line (and each folder's target_link_libraries) and
names the file, the line and the edge of each one that breaks the rules.

Usage: check_includes.py SRC_DIR
"""

import re
import sys
from dataclasses import dataclass
from pathlib import Path

# Folder -> the other folders it may include and link.
ALLOWED = {
    "error": set(),
    "util": {"error"},
    "network": {"error", "util"},
    "updater": {"error", "util", "network"},
    "vault": {"error", "util"},
    "delivery": {"error", "util"},
    "workspace": {"error", "util", "network", "delivery"},
    "kie": {"error", "util", "network", "vault", "delivery", "workspace"},
    "app": {"error", "util", "network", "vault", "delivery", "workspace", "kie"},
}
ALLOWED["shell"] = set(ALLOWED)

# The first directory of a header's include path -> the desktop library it belongs to. Only the
# shell hosts the window; the vault alone talks to the keyring.
DESKTOP_LIBRARIES = {
    "gtk": "GTK", "gtkmm": "GTK",
    "gdk": "GDK", "gdkmm": "GDK", "gdk-pixbuf": "GDK",
    "webkit": "WebKit", "webkit2": "WebKit", "webkitgtk": "WebKit", "wpe": "WebKit",
    "JavaScriptCore": "JavaScriptCore", "javascriptcoregtk": "JavaScriptCore", "jsc": "JavaScriptCore",
    "libsoup": "libsoup",
    "libsecret": "libsecret",
}
DESKTOP_LIBRARIES_ALLOWED = {"shell": set(DESKTOP_LIBRARIES.values()), "vault": {"libsecret"}}

# Pure algorithms: testable and benchmarkable without a database.
PURE_HEADERS = ["workspace/placement.h", "workspace/auto_arrange.h", "workspace/records/*.h"]
DATABASE_HEADER = "workspace/database.h"

SOURCE_SUFFIXES = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".ipp", ".inl", ".tpp"}
HEADER_SUFFIXES = {".h", ".hh", ".hpp"}

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:<([^>]+)>|"([^"]+)")')
LINK_CALL = re.compile(r"\btarget_link_libraries\s*\(")
FOLDER_LIBRARY = re.compile(r"\blumacrest_([A-Za-z0-9_]+)\b")


@dataclass(frozen=True)
class Include:
    line: int
    spelled: str  # as written, with its <> or ""
    name: str  # the path between them
    target: Path | None  # the file under src/ it names, when it names one


class Tree:
    def __init__(self, src: Path):
        self.src = src.resolve()
        self.sources = sorted(
            p for p in self.src.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)
        self._includes: dict[Path, list[Include]] = {}

    def rel(self, path: Path) -> str:
        return path.relative_to(self.src.parent).as_posix()

    def folder_of(self, path: Path) -> str | None:
        parts = path.relative_to(self.src).parts
        return parts[0] if len(parts) > 1 else None

    def includes(self, path: Path) -> list[Include]:
        if path not in self._includes:
            found = []
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                angled, quoted = match.groups()
                name = angled if angled is not None else quoted
                spelled = f"<{name}>" if angled is not None else f'"{name}"'
                found.append(Include(number, spelled, name, self._resolve(path, name, quoted is not None)))
            self._includes[path] = found
        return self._includes[path]

    def _resolve(self, includer: Path, name: str, quoted: bool) -> Path | None:
        # As the compiler searches: a quoted include first beside the includer, then from src/,
        # where project includes are spelled ("workspace/database.h").
        candidates = ([_normal(includer.parent / name)] if quoted else []) + [_normal(self.src / name)]
        candidates = [c for c in candidates if _is_under(c, self.src)]
        for candidate in candidates:
            if candidate.is_file():
                return candidate
        # A file that is not there yet still counts when a folder of the tree holds its place.
        for candidate in reversed(candidates):
            parts = candidate.relative_to(self.src).parts
            if len(parts) > 1 and (parts[0] in ALLOWED or (self.src / parts[0]).is_dir()):
                return candidate
        return None


def _normal(path: Path) -> Path:
    # Lexical normalisation: "a/../b" is "b" even when "a" does not exist.
    parts: list[str] = []
    for part in path.parts:
        if part == "..":
            if parts and parts[-1] != path.anchor:
                parts.pop()
        elif part != ".":
            parts.append(part)
    return Path(*parts)


def _is_under(path: Path, root: Path) -> bool:
    return path == root or root in path.parents


def check_folders(tree: Tree) -> list[str]:
    problems = []
    for child in sorted(tree.src.iterdir()):
        if child.is_dir() and child.name not in ALLOWED:
            problems.append(f"{tree.rel(child)}: folder without a layering rule; give it one in ALLOWED of {Path(__file__).name}")
        elif child.is_file() and child.suffix in SOURCE_SUFFIXES:
            problems.append(f"{tree.rel(child)}: source outside every folder")
    return problems


def check_edges(tree: Tree) -> list[str]:
    problems = []
    for path in tree.sources:
        folder = tree.folder_of(path)
        if folder not in ALLOWED:
            continue
        for inc in tree.includes(path):
            where = f"{tree.rel(path)}:{inc.line}"
            if inc.target is not None:
                other = tree.folder_of(inc.target)
                if other is not None and other != folder and other not in ALLOWED[folder]:
                    problems.append(f"{where}: {folder} -> {other} is not an allowed edge "
                                    f"(#include {inc.spelled}; {folder} may include {_list(ALLOWED[folder])})")
                continue
            # Include directories may carry the version: <libsoup-3.0/libsoup/soup.h>.
            library = DESKTOP_LIBRARIES.get(re.sub(r"-[0-9.]+$", "", inc.name.split("/")[0]))
            if library and library not in DESKTOP_LIBRARIES_ALLOWED.get(folder, set()):
                problems.append(f"{where}: {folder} -> {library} is not an allowed edge (#include {inc.spelled}; "
                                f"only src/shell uses the desktop libraries, src/vault libsecret)")
    return problems


def check_error_headers(tree: Tree) -> list[str]:
    problems = []
    for path in tree.sources:
        if tree.folder_of(path) != "error" or path.suffix not in HEADER_SUFFIXES:
            continue
        for inc in tree.includes(path):
            if inc.name == "nlohmann/json.hpp":
                problems.append(f"{tree.rel(path)}:{inc.line}: error -> <nlohmann/json.hpp> in a header; "
                                f"include <nlohmann/json_fwd.hpp> and keep the full library in the sources")
    return problems


def check_pure_headers(tree: Tree) -> list[str]:
    problems = []
    database = tree.src / DATABASE_HEADER
    headers = sorted({p for pattern in PURE_HEADERS for p in tree.src.glob(pattern) if p.is_file()})
    for header in headers:
        # Depth-first over the project headers it reaches; each path is the chain of includes.
        seen = {header}
        stack: list[tuple[Path, list[str]]] = [(header, [])]
        while stack:
            path, chain = stack.pop()
            for inc in tree.includes(path):
                step = chain + [f"{tree.rel(path)}:{inc.line}"]
                if (inc.target is None and inc.name.split("/")[-1] == "sqlite3.h") or inc.target == database:
                    problems.append(f"{tree.rel(header)}: pure header reaches {inc.spelled} "
                                    f"through {' -> '.join(step)}")
                elif inc.target is not None and inc.target.is_file() and inc.target not in seen:
                    seen.add(inc.target)
                    stack.append((inc.target, step))
    return problems


def check_links(tree: Tree) -> list[str]:
    problems = []
    for listfile in sorted(tree.src.rglob("CMakeLists.txt")):
        text = _strip_cmake_comments(listfile.read_text(encoding="utf-8", errors="replace"))
        home = tree.folder_of(listfile)
        for start, args in _calls(text):
            target = re.match(r"\s*(\S+)", args)
            if not target:
                continue
            # A folder library links for its folder; any other target for the folder of its list file.
            own = re.fullmatch(r"lumacrest_([A-Za-z0-9_]+)", target.group(1))
            folder = own.group(1) if own else home
            if folder not in ALLOWED:
                continue
            for name in FOLDER_LIBRARY.finditer(args, target.end()):
                other = name.group(1)
                if other == folder or other in ALLOWED[folder]:
                    continue
                line = text.count("\n", 0, start + name.start()) + 1
                what = "is not an allowed edge" if other in ALLOWED else "names no folder library"
                problems.append(f"{tree.rel(listfile)}:{line}: {folder} -> {other} {what} "
                                f"(links {name.group(0)}; {folder} may link {_list(ALLOWED[folder])})")
    return problems


def _strip_cmake_comments(text: str) -> str:
    # Blank out "# ..." to the end of the line, keeping offsets and line numbers.
    out = []
    for line in text.split("\n"):
        quoted = False
        for i, ch in enumerate(line):
            if ch == '"':
                quoted = not quoted
            elif ch == "#" and not quoted:
                line = line[:i] + " " * (len(line) - i)
                break
        out.append(line)
    return "\n".join(out)


def _calls(text: str):
    # (offset of the arguments, argument text) of each target_link_libraries call.
    for match in LINK_CALL.finditer(text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield match.end(), text[match.end():i - 1]


def _list(folders: set[str]) -> str:
    return ", ".join(sorted(folders)) if folders else "no other folder"


def run_checks(tree: Tree) -> list[str]:
    return (check_folders(tree) + check_edges(tree) + check_error_headers(tree) + check_pure_headers(tree)
            + check_links(tree))


def check_tree(src: Path) -> list[str]:
    return run_checks(Tree(src))


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = Path(argv[1])
    if not src.is_dir():
        print(f"check_includes: {src} is not a folder", file=sys.stderr)
        return 2
    tree = Tree(src)
    if not tree.sources:
        # A check that read nothing would pass anything.
        print(f"check_includes: no sources under {src}", file=sys.stderr)
        return 2
    problems = run_checks(tree)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_includes: {len(problems)} layering violation(s)", file=sys.stderr)
        return 1
    count = sum(len(tree.includes(p)) for p in tree.sources)
    print(f"check_includes: {len(tree.sources)} sources, {count} includes, layering holds")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
