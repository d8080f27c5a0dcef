#!/usr/bin/env python3
"""Golden vectors of the battle's random recipes, worked out from the
recipes themselves (not from our C++), for random_test.cpp.

    python3 tests/battle/rules/shared/random_vectors.py

prints, for two 32-bit and two 64-bit xorshift states: the first outputs,
the uniform double u, a weighted pick over the weights {1, 2, 3, 4} with
its total 10, for the 32-bit states four uniform integers of two ranges
(the second, of 0x60000000 values, rejects about one output in four), and
a shuffle of 0..9, each from a fresh copy of the state,
with the state after it.
"""

MASK32 = 0xFFFFFFFF
MASK64 = 0xFFFFFFFFFFFFFFFF


class Xorshift32:
    """One state word; a step does s ^= s << 13, s ^= s >> 17, s ^= s << 5
    and yields s >> 1 (31 bits)."""
    bits = 31
    top = 0x7FFFFFFF

    def __init__(self, state):
        self.s = state

    def next(self):
        s = self.s
        s ^= (s << 13) & MASK32
        s ^= s >> 17
        s ^= (s << 5) & MASK32
        self.s = s
        return s >> 1

    def uniform_real(self):
        a = float(self.next())
        b = float(self.next())
        return (a + b * 2.0 ** 31) * 2.0 ** -62


class Xorshift64:
    """One 64-bit state; a step does x ^= x << 13, x ^= x >> 7,
    x ^= x << 17 and yields the low 32 bits."""
    bits = 32
    top = 0xFFFFFFFF

    def __init__(self, state):
        self.s = state

    def next(self):
        x = self.s
        x ^= (x << 13) & MASK64
        x ^= x >> 7
        x ^= (x << 17) & MASK64
        self.s = x
        return x & MASK32

    def uniform_real(self):
        a = float(self.next())
        b = float(self.next())
        return (a + b * 2.0 ** 32) * 2.0 ** -64


def uniform_below(g, m):
    """Draw r until r / m < top / m or top mod m = m - 1; r mod m."""
    while True:
        r = g.next()
        if r // m < g.top // m or g.top % m == m - 1:
            return r % m


def uniform_int(g, lo, hi):
    """A uniform integer in [lo, hi]: lo + the rejection integer below
    m = hi - lo + 1 (m up to 2^31 for the 31-bit outputs)."""
    return lo + uniform_below(g, hi - lo + 1)


def pick(g, weights, total):
    """x = u x total; the first entry with x <= weight, else x -= weight;
    the last entry when none is chosen."""
    x = g.uniform_real() * total
    for i, w in enumerate(weights):
        if x <= w:
            return i
        x -= w
    return len(weights) - 1


def shuffle(g, values):
    """For i = 1 .. n - 1: j = uniform in [0, i + 1); swap when j != i."""
    values = list(values)
    for i in range(1, len(values)):
        j = uniform_below(g, i + 1)
        if j != i:
            values[i], values[j] = values[j], values[i]
    return values


def report(name, make, state, width):
    fmt = "0x%%0%dX" % width
    g = make(state)
    outputs = [g.next() for _ in range(4)]
    print("%s state %s" % (name, fmt % state))
    print("  outputs: " + ", ".join("0x%08X" % o for o in outputs))
    g = make(state)
    u = g.uniform_real()
    print("  u: %s (%r), state after %s" % (u.hex(), u, fmt % g.s))
    g = make(state)
    index = pick(g, [1.0, 2.0, 3.0, 4.0], 10.0)
    print("  pick over {1, 2, 3, 4}: index %d, state after %s" % (index, fmt % g.s))
    if make is Xorshift32:
        for lo, hi in ((-5, 5), (0, 0x5FFFFFFF)):
            g = make(state)
            draws = [uniform_int(g, lo, hi) for _ in range(4)]
            print("  uniform_int [%d, %d] x 4: {%s}, state after %s"
                  % (lo, hi, ", ".join(map(str, draws)), fmt % g.s))
    g = make(state)
    order = shuffle(g, range(10))
    print("  shuffle of 0..9: {%s}, state after %s" % (", ".join(map(str, order)), fmt % g.s))


if __name__ == "__main__":
    for seed in (0x12345678, 0x9E3779B9):
        report("32-bit", Xorshift32, seed, 8)
    for seed in (0x0123456789ABCDEF, 0xDEADBEEFCAFEF00D):
        report("64-bit", Xorshift64, seed, 16)
