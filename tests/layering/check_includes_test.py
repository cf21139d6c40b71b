"""The layering check on small made-up trees: a clean one passes, each single fault is named."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_includes  # noqa: E402

CHECKER = Path(__file__).resolve().parent / "check_includes.py"

# A tree that uses every kind of allowed edge once.
CLEAN_TREE = {
    "src/CMakeLists.txt": "add_subdirectory(error)\n",
    "src/error/CMakeLists.txt": "target_link_libraries(lumacrest_error PUBLIC nlohmann_json::nlohmann_json)\n",
    "src/error/result.h": '#include "error/studio_error.h"\n#include <expected>\n',
    "src/error/studio_error.h": "#include <nlohmann/json_fwd.hpp>\n",
    "src/error/studio_error.cpp": '#include "error/studio_error.h"\n#include <nlohmann/json.hpp>\n',
    "src/util/CMakeLists.txt": "target_link_libraries(lumacrest_util\n  PUBLIC lumacrest_error  # the error type\n"
                               "  PRIVATE PkgConfig::UUID)\n",
    "src/util/text.h": '#include "error/result.h"\n',
    "src/util/text.cpp": '#include "text.h"\n#include "util/text.h"\n',
    "src/network/CMakeLists.txt": "target_link_libraries(lumacrest_network PUBLIC lumacrest_error lumacrest_util)\n",
    "src/network/http.cpp": '#include "util/text.h"\n#include <glib.h>\n#include <curl/curl.h>\n',
    "src/vault/keyring.cpp": '#include "error/result.h"\n#include <libsecret/secret.h>\n',
    "src/delivery/image_gate.cpp": '#include "util/text.h"\n#include <png.h>\n',
    "src/workspace/CMakeLists.txt": "target_link_libraries(lumacrest_workspace\n"
                                    "  PUBLIC lumacrest_error lumacrest_util lumacrest_network lumacrest_delivery\n"
                                    "  SQLite::SQLite3)\n",
    "src/workspace/database.h": '#include "error/result.h"\n#include <sqlite3.h>\n',
    "src/workspace/placement.h": "#include <vector>\n",
    "src/workspace/records/canvas_records.h": '#include "util/text.h"\n#include "workspace/records/card_params.h"\n',
    "src/workspace/records/card_params.h": '#include "workspace/vocabulary.h"\n',
    "src/workspace/vocabulary.h": "#include <string_view>\n",
    "src/workspace/store.cpp": '#include "workspace/database.h"\n#include "delivery/image_gate.h"\n'
                               '#include "network/http.h"\n',
    "src/kie/runner.cpp": '#include "workspace/store.h"\n#include "vault/keyring.h"\n',
    "src/app/commands.cpp": '#include "kie/runner.h"\n#include "workspace/store.h"\n',
    "src/shell/window.cpp": '#include "app/commands.h"\n#include <gtk/gtk.h>\n#include <webkit2/webkit2.h>\n'
                            "#include <jsc/jsc.h>\n#include <libsoup/soup.h>\n#include <libsecret/secret.h>\n",
}

# (name, files changed or added on top of the clean tree, what the single report must hold).
FAULTS = [
    ("UpwardInclude", {"src/util/bad.cpp": '#include <string>\n#include "workspace/store.h"\n'},
     "src/util/bad.cpp:2: util -> workspace"),
    ("ErrorIncludesUtil", {"src/error/studio_error.cpp": '#include "util/text.h"\n'},
     "src/error/studio_error.cpp:1: error -> util"),
    ("SidewaysInclude", {"src/vault/keyring.cpp": '#include "network/http.h"\n'},
     "src/vault/keyring.cpp:1: vault -> network"),
    ("RelativePathAcrossFolders", {"src/workspace/store.cpp": '#include "../kie/runner.h"\n'},
     "src/workspace/store.cpp:1: workspace -> kie"),
    ("AngledProjectInclude", {"src/kie/runner.cpp": "#include <app/commands.h>\n"},
     "src/kie/runner.cpp:1: kie -> app"),
    ("SpacedDirective", {"src/delivery/image_gate.cpp": '  #  include "workspace/database.h"\n'},
     "src/delivery/image_gate.cpp:1: delivery -> workspace"),
    ("GtkInTheCore", {"src/app/commands.cpp": "#include <gtk/gtk.h>\n"},
     "src/app/commands.cpp:1: app -> GTK"),
    ("GdkInTheCore", {"src/delivery/image_gate.cpp": "#include <gdk-pixbuf/gdk-pixbuf.h>\n"},
     "src/delivery/image_gate.cpp:1: delivery -> GDK"),
    ("WebKitInTheCore", {"src/app/commands.cpp": "#include <webkit2/webkit2.h>\n"},
     "src/app/commands.cpp:1: app -> WebKit"),
    ("JavaScriptCoreInTheCore", {"src/kie/runner.cpp": "#include <JavaScriptCore/JavaScript.h>\n"},
     "src/kie/runner.cpp:1: kie -> JavaScriptCore"),
    ("VersionedSoupDirectory", {"src/network/http.cpp": "#include <libsoup-3.0/libsoup/soup.h>\n"},
     "src/network/http.cpp:1: network -> libsoup"),
    ("SecretOutsideTheVault", {"src/kie/runner.cpp": "#include <libsecret/secret.h>\n"},
     "src/kie/runner.cpp:1: kie -> libsecret"),
    ("GtkInTheVault", {"src/vault/keyring.cpp": "#include <gtk/gtk.h>\n"},
     "src/vault/keyring.cpp:1: vault -> GTK"),
    ("FullJsonInAnErrorHeader", {"src/error/studio_error.h": "#include <nlohmann/json.hpp>\n"},
     "src/error/studio_error.h:1: error -> <nlohmann/json.hpp>"),
    ("SqliteInPlacement", {"src/workspace/placement.h": "#include <vector>\n#include <sqlite3.h>\n"},
     "src/workspace/placement.h: pure header reaches <sqlite3.h> through src/workspace/placement.h:2"),
    ("DatabaseThroughAnotherHeader",
     {"src/workspace/records/canvas_records.h": '#include "workspace/footprints.h"\n',
      "src/workspace/footprints.h": '#include "util/text.h"\n#include "workspace/database.h"\n'},
     'src/workspace/records/canvas_records.h: pure header reaches "workspace/database.h" through '
     "src/workspace/records/canvas_records.h:1 -> src/workspace/footprints.h:2"),
    ("DatabaseTwoHeadersDown",
     {"src/workspace/placement.h": '#include "workspace/geometry.h"\n',
      "src/workspace/geometry.h": '#include "workspace/footprints.h"\n',
      "src/workspace/footprints.h": '#include "workspace/database.h"\n'},
     'src/workspace/placement.h: pure header reaches "workspace/database.h" through src/workspace/placement.h:1 '
     "-> src/workspace/geometry.h:1 -> src/workspace/footprints.h:1"),
    ("AutoArrangeOnceItExists", {"src/workspace/auto_arrange.h": '#include "database.h"\n'},
     'src/workspace/auto_arrange.h: pure header reaches "database.h"'),
    ("LinkUpward", {"src/util/CMakeLists.txt": "target_link_libraries(lumacrest_util PUBLIC lumacrest_error\n"
                                               "  lumacrest_workspace)\n"},
     "src/util/CMakeLists.txt:2: util -> workspace is not an allowed edge (links lumacrest_workspace"),
    ("LinkFromTheTopList", {"src/CMakeLists.txt": "target_link_libraries(lumacrest_delivery PRIVATE lumacrest_kie)\n"},
     "src/CMakeLists.txt:1: delivery -> kie"),
    ("LinkToNoFolder", {"src/network/CMakeLists.txt": "target_link_libraries(lumacrest_network lumacrest_helpers)\n"},
     "src/network/CMakeLists.txt:1: network -> helpers names no folder library"),
    ("FolderWithoutRule", {"src/extras/thing.cpp": '#include "error/result.h"\n'},
     "src/extras: folder without a layering rule"),
    ("SourceOutsideFolders", {"src/main.cpp": "int main() {}\n"},
     "src/main.cpp: source outside every folder"),
]

# Changes that look like faults but are not.
NOT_FAULTS = [
    ("ModuleLinksItself", {"src/util/CMakeLists.txt": "target_link_libraries(lumacrest_util PUBLIC lumacrest_util)\n"}),
    ("CommentedOutLink", {"src/util/CMakeLists.txt": "# target_link_libraries(lumacrest_util lumacrest_kie)\n"
                                                     "target_link_libraries(lumacrest_util lumacrest_error) # not kie\n"}),
    ("FullJsonInAnErrorSource", {"src/error/other.cpp": "#include <nlohmann/json.hpp>\n"}),
    ("SqliteInTheDatabaseLayer", {"src/workspace/schema.h": '#include "workspace/database.h"\n#include <sqlite3.h>\n'}),
    ("IncludeNotYetWrittenInOwnFolder", {"src/kie/runner.cpp": '#include "kie/not_written_yet.h"\n'}),
    ("QuotedIncludeFoundBesideFirst", {"src/util/workspace/helper.h": "#include <string>\n",
                                       "src/util/text.cpp": '#include "workspace/helper.h"\n'}),
    ("GlibIsNotTheWindow", {"src/app/commands.cpp": "#include <glib.h>\n#include <gio/gio.h>\n"}),
    ("TextThatIsNotAnInclude", {"src/util/text.cpp": '// #include "workspace/store.h" would be wrong\n'
                                                      'const char* k = "#include <gtk/gtk.h>";\n'}),
]


def write_tree(root: Path, files: dict[str, str]) -> Path:
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return root / "src"


class LayeringCheckTest(unittest.TestCase):
    def check(self, changes: dict[str, str]) -> list[str]:
        with tempfile.TemporaryDirectory() as tmp:
            return check_includes.check_tree(write_tree(Path(tmp), {**CLEAN_TREE, **changes}))

    def test_clean_tree_passes(self):
        self.assertEqual(self.check({}), [])

    def test_each_fault_is_named_once(self):
        for name, changes, expected in FAULTS:
            with self.subTest(name):
                problems = self.check(changes)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0] if problems else "")

    def test_look_alikes_pass(self):
        for name, changes in NOT_FAULTS:
            with self.subTest(name):
                self.assertEqual(self.check(changes), [])

    def test_command_line_fails_naming_the_edge_and_passes_a_clean_tree(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = write_tree(Path(tmp), CLEAN_TREE)
            clean = subprocess.run([sys.executable, "-B", CHECKER, src], capture_output=True, text=True)
            self.assertEqual(clean.returncode, 0, clean.stdout + clean.stderr)
            write_tree(Path(tmp), {"src/network/bad.cpp": '#include "kie/runner.h"\n'})
            broken = subprocess.run([sys.executable, "-B", CHECKER, src], capture_output=True, text=True)
            self.assertEqual(broken.returncode, 1)
            self.assertIn("src/network/bad.cpp:1: network -> kie is not an allowed edge", broken.stdout)

    def test_empty_tree_is_an_error_not_a_pass(self):
        with tempfile.TemporaryDirectory() as tmp:
            (Path(tmp) / "src").mkdir()
            empty = subprocess.run([sys.executable, "-B", CHECKER, Path(tmp) / "src"], capture_output=True)
            self.assertEqual(empty.returncode, 2)


if __name__ == "__main__":
    unittest.main()
