#!/usr/bin/env python3
"""Fails on an include that crosses the app's layers the wrong way.

The layers are the build targets that app/CMakeLists.txt declares with
varnek_layer(<name> FOLDERS <folder>... [USES <layer>...] [ALL_FEATURES]) and that each
app/features/<name>/CMakeLists.txt declares with varnek_feature(<name> [USES <feature>...]).
A file may include headers of its own layer and of the layers its layer uses, directly or
through them; a feature sees the layers a feature target links (design and below) and the
features it names; ALL_FEATURES lets a layer see every feature. The feature graph must have
no cycles. Each wrong-way include is printed as "file:line: ..."; the exit status is 1 when
there is any. Standard-library Python only.

Usage: check_layers.py APP_DIR
"""

import os
import re
import sys

CALL = re.compile(r"\b(varnek_layer|varnek_feature)\s*\(([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
KEYWORDS = {"FOLDERS", "USES", "SOURCES", "ALL_FEATURES"}
# A feature target links the design layer (see cmake/Layers.cmake).
FEATURE_BASE = "design"


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def parse_call(body):
    words = body.split()
    name, args, key = words[0], {"FOLDERS": [], "USES": [], "SOURCES": []}, None
    flags = set()
    for word in words[1:]:
        if word in KEYWORDS:
            if word == "ALL_FEATURES":
                flags.add(word)
                key = None
            else:
                key = word
        elif key:
            args[key].append(word)
    return name, args, flags


class Layers:
    def __init__(self, app_dir):
        self.app_dir = app_dir
        self.folders = []  # (folder prefix, layer)
        self.uses = {}  # layer -> layers it names
        self.all_features = set()
        self.features = set()
        with open(os.path.join(app_dir, "CMakeLists.txt"), encoding="utf-8") as f:
            text = strip_comments(f.read())
        for kind, body in CALL.findall(text):
            if kind != "varnek_layer":
                continue
            name, args, flags = parse_call(body)
            self.uses[name] = list(args["USES"])
            if "ALL_FEATURES" in flags:
                self.all_features.add(name)
            for folder in args["FOLDERS"]:
                self.folders.append((folder.strip("/") + "/", name))
        features_dir = os.path.join(app_dir, "features")
        for entry in sorted(os.listdir(features_dir)) if os.path.isdir(features_dir) else []:
            path = os.path.join(features_dir, entry, "CMakeLists.txt")
            if not os.path.isfile(path):
                continue
            with open(path, encoding="utf-8") as f:
                calls = [c for c in CALL.findall(strip_comments(f.read())) if c[0] == "varnek_feature"]
            for _, body in calls:
                name, args, _ = parse_call(body)
                layer = "feature:" + name
                self.features.add(layer)
                self.uses[layer] = [FEATURE_BASE] + ["feature:" + u for u in args["USES"]]
                self.folders.append(("features/" + entry + "/", layer))
        self.folders.sort(key=lambda item: -len(item[0]))
        for layer in self.all_features:
            self.uses[layer] = self.uses[layer] + sorted(self.features)

    def layer_of(self, relative_path):
        for prefix, layer in self.folders:
            if relative_path.startswith(prefix):
                return layer
        return None

    def visible(self, layer):
        seen, todo = set(), [layer]
        while todo:
            current = todo.pop()
            if current in seen:
                continue
            seen.add(current)
            todo.extend(self.uses.get(current, []))
        return seen

    def feature_cycles(self):
        cycles, state = [], {}

        def visit(node, path):
            state[node] = "open"
            for used in self.uses.get(node, []):
                if used not in self.features:
                    continue
                if state.get(used) == "open":
                    cycles.append(path[path.index(used):] + [used])
                elif used not in state:
                    visit(used, path + [used])
            state[node] = "done"

        for feature in sorted(self.features):
            if feature not in state:
                visit(feature, [feature])
        return cycles


def check(app_dir):
    layers = Layers(app_dir)
    problems = []
    for cycle in layers.feature_cycles():
        problems.append("features use each other in a cycle: " + " -> ".join(c[8:] for c in cycle))
    visible_cache = {}
    for root, _, files in os.walk(app_dir):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, app_dir).replace(os.sep, "/")
            layer = layers.layer_of(relative)
            if layer is None:
                problems.append(f"{relative}: lies in no layer's folder")
                continue
            if layer not in visible_cache:
                visible_cache[layer] = layers.visible(layer)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if "/" not in target:  # a header beside the file
                        target = os.path.dirname(relative) + "/" + target
                    target_layer = layers.layer_of(target)
                    if target_layer is None or target_layer in visible_cache[layer]:
                        continue
                    problems.append(
                        f"app/{relative}:{number}: includes \"{match.group(1)}\" of {target_layer.replace(':', ' ')}, "
                        f"which {layer.replace(':', ' ')} may not see")
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) cross the layers the wrong way", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
