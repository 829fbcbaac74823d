# Entry points for development; each target runs one script of tools/ or bench/.
# The scripts' own builds (R CMD INSTALL runs make) get none of this make's flags.
unexport MAKEFLAGS MFLAGS

.PHONY: install demo test check sanitize valgrind openblas bench format format-check lint

install:
	bash tools/devinstall.sh
demo:
	bash tools/demo.sh
test:
	bash tools/test.sh
check:
	bash tools/check.sh
sanitize:
	bash tools/sanitize.sh
valgrind:
	bash tools/valgrind.sh
openblas:
	bash tools/openblas.sh
bench:
	bash bench/run.sh
format:
	bash tools/format.sh
format-check:
	bash tools/format.sh --check
lint:
	bash tools/lint.sh
