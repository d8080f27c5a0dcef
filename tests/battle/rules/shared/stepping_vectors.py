#!/usr/bin/env python3
"""Golden draws of the stepping rules, worked out from the recipes
themselves (not from our C++), for geometry_stepping_test.cpp.

    python3 tests/battle/rules/shared/stepping_vectors.py

The dungeon record's stumbling streams are 32-bit xorshift words (shifts
13, 17, 5; outputs the new state shifted right by one). A chance p draws
u = (o1 + o2 * 2^31) / 2^62 from two outputs and hits when p > u; a
uniform integer below 8 takes one output r (0x7FFFFFFF mod 8 = 7, so no
output is rejected) and gives r mod 8. The AI's stream 0 is a 64-bit
xorshift (shifts 13, 7, 17; outputs the low 32 bits); its shuffle is the
upward Fisher-Yates pass with rejection.
"""

M32 = 0xFFFFFFFF
M64 = 0xFFFFFFFFFFFFFFFF


def step32(s):
    s ^= (s << 13) & M32
    s ^= s >> 17
    s ^= (s << 5) & M32
    return s


class G32:
    def __init__(self, s):
        self.s = s

    def out(self):
        self.s = step32(self.s)
        return self.s >> 1

    def real(self):
        o1 = self.out()
        o2 = self.out()
        return (o1 + o2 * 2 ** 31) / 2 ** 62

    def chance(self, p):
        if p >= 1:
            return True
        if p <= 0:
            return False
        return p > self.real()

    def below(self, n):
        top = 0x7FFFFFFF
        while True:
            r = self.out()
            if r // n < top // n or top % n == n - 1:
                return r % n


class G64:
    def __init__(self, s):
        self.s = s

    def out(self):
        s = self.s
        s ^= (s << 13) & M64
        s ^= s >> 7
        s ^= (s << 17) & M64
        self.s = s
        return s & M32

    def below(self, m):
        while True:
            v = self.out()
            if not (v // m == M32 // m and M32 % m != m - 1):
                return v % m


def shuffle(g, items):
    items = list(items)
    for i in range(1, len(items)):
        j = g.below(i + 1)
        if j != i:
            items[i], items[j] = items[j], items[i]
    return items


def stumble(s7, s6, p1=0.5, p2=0.5):
    g7, g6 = G32(s7), G32(s6)
    if not g7.chance(p1):
        return ("miss", None, g7.s, g6.s)
    if g6.chance(p2):
        return ("in place", None, g7.s, g6.s)
    return ("turn", g6.below(8), g7.s, g6.s)


def wobble(s7, s6, situation):
    g7, g6 = G32(s7), G32(s6)
    if situation != 1 and not g7.chance(0.5):
        return ("miss", None, g7.s, g6.s)
    sign = -1 if g6.chance(0.5) else 1
    return ("sign", sign, g7.s, g6.s)


def stumble_walk(s7, s6, x, y, facing, request, steps):
    """A stumbler asked `steps` times for direction `request` in an open
    room where every neighbour is free: a miss steps as asked, a stumble
    in place stays, a random turn takes r, or r + 1 when r is the facing.
    Yields (x, y, facing, G7, G6) after each step."""
    offsets = [(0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1)]
    g7, g6 = G32(s7), G32(s6)
    out = []
    for _ in range(steps):
        d = request
        if not g7.chance(0.5):
            pass
        elif g6.chance(0.5):
            out.append((x, y, facing, g7.s, g6.s))
            continue
        else:
            r = g6.below(8)
            d = r if r != facing else (r + 1) % 8
        x, y, facing = x + offsets[d][0], y + offsets[d][1], d
        out.append((x, y, facing, g7.s, g6.s))
    return out


if __name__ == "__main__":
    for row in stumble_walk(0x12345678, 0x9ABCDEF0, 6, 6, 0, 2, 6):
        print("walk", row[:3], hex(row[3]), hex(row[4]))
    for s7, s6 in [(1, 2), (3, 4), (5, 6), (7, 8), (11, 12), (13, 14)]:
        print("stumble", s7, s6, stumble(s7, s6))
    for s7, s6 in [(1, 2), (3, 4), (5, 6), (7, 8)]:
        print("wobble situation 0", s7, s6, wobble(s7, s6, 0))
        print("wobble situation 1", s7, s6, wobble(s7, s6, 1))
    for seed in [1, 0x0123456789ABCDEF]:
        g = G64(seed)
        print("shuffle 0..7 seed", hex(seed), shuffle(g, range(8)), "state", hex(g.s))
