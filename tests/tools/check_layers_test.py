"""The layer check on small app trees: what it lets through and what it refuses."""

import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import check_layers  # noqa: E402

APP_CMAKE = """
varnek_layer(platform FOLDERS platform)
varnek_layer(kernel
  FOLDERS core/database core/l10n  # a comment (with parentheses)
  USES platform)
varnek_layer(design FOLDERS core/theme shared USES kernel)
varnek_layer(composition FOLDERS composition USES design ALL_FEATURES)
"""


class LayerCheckTest(unittest.TestCase):
    def make_tree(self, files, features):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: __import__("shutil").rmtree(root))
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write(APP_CMAKE)
        for name, uses in features.items():
            os.makedirs(os.path.join(root, "features", name))
            with open(os.path.join(root, "features", name, "CMakeLists.txt"), "w") as f:
                f.write(f"varnek_feature({name}{' USES ' + ' '.join(uses) if uses else ''})\n")
        for path, includes in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write("#pragma once\n" + "".join(f'#include "{i}"\n' for i in includes))
        return root

    def test_allowed_includes_pass(self):
        root = self.make_tree({
            "platform/clock.h": [],
            "core/database/db.h": ["platform/clock.h", "core/l10n/texts.h", "core/database/tables/orders_table.h"],
            "core/l10n/texts.h": [],
            "shared/button.cpp": ["core/database/db.h", "button.h", "core/theme/tokens.h"],
            "features/orders/ui/page.cpp": ["shared/button.h", "features/customers/picker.h", "features/orders/data/repo.h"],
            "features/customers/picker.h": ["core/theme/tokens.h"],
            "composition/root.cpp": ["features/orders/ui/page.h", "features/customers/picker.h"],
        }, {"orders": ["customers"], "customers": []})
        self.assertEqual(check_layers.check(root), [])

    def test_wrong_way_includes_are_named_with_file_and_line(self):
        cases = [
            ("kernel reaching into a feature", "core/database/db.cpp", "features/orders/ui/page.h",
             "app/core/database/db.cpp:2: includes \"features/orders/ui/page.h\" of feature orders, which kernel may not see"),
            ("kernel reaching into the design system", "core/l10n/texts.cpp", "core/theme/tokens.h", "which kernel may not see"),
            ("platform reaching into the kernel", "platform/http.cpp", "core/database/db.h", "which platform may not see"),
            ("design reaching into the composition root", "shared/shell.cpp", "composition/root.h", "which design may not see"),
            ("a feature using one it did not declare", "features/customers/picker.cpp", "features/orders/data/repo.h",
             "of feature orders, which feature customers may not see"),
            ("a feature reaching into the composition root", "features/orders/page.cpp", "composition/root.h",
             "which feature orders may not see"),
        ]
        for label, path, include, expected in cases:
            with self.subTest(label):
                root = self.make_tree({path: [include]}, {"orders": ["customers"], "customers": []})
                problems = check_layers.check(root)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])

    def test_a_cycle_between_features_is_refused(self):
        root = self.make_tree({}, {"orders": ["customers"], "customers": ["loyalty"], "loyalty": ["orders"]})
        problems = check_layers.check(root)
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("cycle", problems[0])
        self.assertIn("orders", problems[0])

    def test_a_file_outside_every_layer_is_reported(self):
        root = self.make_tree({"stray/thing.cpp": []}, {})
        self.assertEqual(check_layers.check(root), ["stray/thing.cpp: lies in no layer's folder"])

    def test_the_command_fails_on_a_planted_include(self):
        root = self.make_tree({"core/database/db.cpp": ["shared/button.h"]}, {})
        self.assertEqual(check_layers.main(["check_layers.py", root]), 1)
        root = self.make_tree({"core/database/db.cpp": ["platform/clock.h"]}, {})
        self.assertEqual(check_layers.main(["check_layers.py", root]), 0)


if __name__ == "__main__":
    unittest.main()
