"""The build of the Python package for pip: CMake builds the compiled module
(the target tessarion_python, with the engine library it links), and
setuptools puts it beside the package's Python files.

Needs CMake, a C++20 compiler, pkg-config, libxxhash, Python's headers,
pybind11 and numpy (Debian 12: build-essential cmake pkg-config
libxxhash-dev python3-dev pybind11-dev python3-numpy). TESSARION_CMAKE_ARGS
adds options to the CMake configuration (for example
-DTESSARION_NATIVE=ON ... which the module otherwise leaves out).
"""

import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

TOP = pathlib.Path(__file__).resolve().parent
VERSION = re.search(r"project\(Tessarion VERSION ([0-9.]+)",
                    (TOP / "CMakeLists.txt").read_text()).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(TOP), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DTESSARION_BUILD_APP=OFF", "-DTESSARION_BUILD_TESTS=OFF",
            "-DTESSARION_BUILD_BENCH=OFF", "-DTESSARION_BUILD_PYTHON=ON",
            # The interpreter that runs pip, a virtual environment's too.
            f"-DPython3_EXECUTABLE={sys.executable}",
        ] + shlex.split(os.environ.get("TESSARION_CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "tessarion_python",
                        "--parallel", jobs], check=True)
        built = next((build / "python" / "tessarion").glob("_tessarion*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=VERSION,
    packages=["tessarion"],
    package_dir={"tessarion": "python/tessarion"},
    package_data={"tessarion": ["py.typed", "_tessarion.pyi"]},
    ext_modules=[CMakeExtension("tessarion._tessarion")],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build folder's own files, not among them.
    options={"build": {"build_base": "build/pip"}},
    zip_safe=False,
)
