#!/usr/bin/env python3
"""The definition check on small trees: a member written in a higher area
than its class is found and named, a listed exception passes only while it
is needed, and a tree whose members are at home passes."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_definitions.py")

HEADER = """#pragma once
namespace lib {
class Widget {
 public:
  Widget();
  int grow(int by);
  struct Part { void fit(); };
};
}  // namespace lib
"""

HOME = """#include "low/widget.hpp"
namespace lib {
Widget::Widget() = default;
int Widget::grow(int by) {
  // A call inside a body is no definition: Widget::grow(1);
  const char* text = "Widget::grow(2) {";
  return by + (text != nullptr);
}
}  // namespace lib
"""

ABOVE = """#include "low/widget.hpp"
namespace lib {
void Widget::Part::fit() {
  int unused = 0;
  (void)unused;
}
static int helper() { return Widget().grow(3); }
}  // namespace lib
"""


class DefinitionCheck(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root]))
        files = dict(files)
        files.setdefault("source/areas.txt", "# lowest first\nlow\nhigh\n")
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    def run_check(self, root):
        r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return r.returncode, r.stdout

    def test_members_at_home_pass(self):
        moved = ABOVE.replace("void Widget::Part::fit()", "void fitPart()")
        rc, out = self.run_check(self.tree({"source/low/widget.hpp": HEADER,
                                             "source/low/widget.cpp": HOME,
                                             "source/high/user.cpp": moved}))
        self.assertEqual(rc, 0, out)

    def test_a_member_written_above_its_class_is_named(self):
        rc, out = self.run_check(self.tree({"source/low/widget.hpp": HEADER,
                                             "source/low/widget.cpp": HOME,
                                             "source/high/user.cpp": ABOVE}))
        self.assertEqual(rc, 1)
        self.assertIn("high/user.cpp:3: Part::fit written in high, its class is declared in low", out)
        self.assertNotIn("grow", out)

    def test_an_exception_holds_only_while_it_is_needed(self):
        files = {"source/low/widget.hpp": HEADER, "source/low/widget.cpp": HOME,
                 "source/high/user.cpp": ABOVE,
                 "source/definitions-exceptions.txt": "high/user.cpp Part the reason\n"}
        rc, out = self.run_check(self.tree(files))
        self.assertEqual(rc, 0, out)
        files["source/high/user.cpp"] = "int nothing;\n"
        rc, out = self.run_check(self.tree(files))
        self.assertEqual(rc, 1)
        self.assertIn("is no longer an exception", out)

    def test_an_exception_without_a_reason_is_refused(self):
        rc, out = self.run_check(self.tree({"source/low/widget.hpp": HEADER,
                                             "source/definitions-exceptions.txt": "high/user.cpp Part\n"}))
        self.assertEqual(rc, 1)
        self.assertIn("lacks a reason", out)


if __name__ == "__main__":
    unittest.main()
