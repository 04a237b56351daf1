"""The simulated host: the host servers the tests talk to, written from the
byte layouts of the host's protocols with the Python standard library only.

One process per test fixture, bound to its own loopback address. See
tests/hostsim/README.md for how it is started, driven and extended.
"""

from . import mixedcodecs
from . import sbcscodecs

# The host's mixed code pages and the single-byte ones Python lacks are
# Python codecs ("cp930", "cp1047", ...) wherever the host takes a codec by
# CCSID.
mixedcodecs.register()
sbcscodecs.register()
