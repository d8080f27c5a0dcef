#!/usr/bin/env python3
"""Golden values of the battle's seed block, of its nine derived 64-bit
generators and of the presentation's states, worked out from the rules
themselves (not from our C++), for system_test.cpp.

    python3 tests/battle/mode/life/seed_vectors.py

The seed block: words = integer variables 8..11 (0 past the end);
h = var 6 >> 16 (unsigned), k = var 7; n = ((h ^ k) & 31) + 3 with more than
7 variables, else (h & 31) + 3; n xorshift128 steps; with more than 7
variables words exchanged by k % 7 (C remainder, sign of k; 1 {0,1}, 2 {0,2},
3 {0,3}, 4 {1,2}, 5 {1,3}, 6 {2,3}, others none); n steps again; all zero ->
{123456789, 362436069, 521288629, 0}.

A generator (a, b): state low 0xCBBF7A44, high = seed word (a & 3) rotated
left by (a & 31); b steps of the 64-bit xorshift (13, 7, 17).
"""

M32 = 0xFFFFFFFF
M64 = 0xFFFFFFFFFFFFFFFF


def step128(s):
    x, y, z, w = s
    t = (x ^ (x << 11)) & M32
    w2 = (w ^ (w >> 19) ^ t ^ (t >> 8)) & M32
    return [y, z, w, w2]


def c_remainder(k, m):
    r = abs(k) % m
    return -r if k < 0 else r


def seed_block(values):
    def var(n):
        return values[n] & M32 if n < len(values) else 0
    s = [var(8), var(9), var(10), var(11)]
    h = var(6) >> 16
    k = values[7] if len(values) > 7 else 0
    longer = len(values) > 7
    n = (((h ^ (k & M32)) if longer else h) & 31) + 3
    for _ in range(n):
        s = step128(s)
    if longer:
        pairs = {1: (0, 1), 2: (0, 2), 3: (0, 3), 4: (1, 2), 5: (1, 3), 6: (2, 3)}
        r = c_remainder(k, 7)
        if r in pairs:
            i, j = pairs[r]
            s[i], s[j] = s[j], s[i]
    for _ in range(n):
        s = step128(s)
    if s == [0, 0, 0, 0]:
        s = [123456789, 362436069, 521288629, 0]
    return s


def rotl(v, r):
    r &= 31
    return ((v << r) | (v >> (32 - r))) & M32 if r else v


def generator(seeds, a, b):
    s = (rotl(seeds[a & 3], a & 31) << 32) | 0xCBBF7A44
    for _ in range(b):
        s ^= (s << 13) & M64
        s ^= s >> 7
        s ^= (s << 17) & M64
    return s


def outputs(seeds, a, b, count):
    """The first `count` outputs (low 32 bits of each new state) of a
    generator (a, b)."""
    s = generator(seeds, a, b)
    out = []
    for _ in range(count):
        s ^= (s << 13) & M64
        s ^= s >> 7
        s ^= (s << 17) & M64
        out.append(s & M32)
    return out


def presentation(seeds):
    """The presentation's states from the generator (24, 19): output 1 the
    scatter state (0 -> 2463534242), 2-5 the voice, 6-9 the effects, 10-13
    the scene (an all-zero block -> the fallback block)."""
    o = outputs(seeds, 24, 19, 13)
    fallback = [123456789, 362436069, 521288629, 0]

    def block(words):
        return words if any(words) else fallback
    return {"scatter": o[0] or 2463534242, "voice": block(o[1:5]),
            "effects": block(o[5:9]), "scene": block(o[9:13])}


RECIPES = [("rlocate", 0, 3), ("rtrap", 30, 13), ("reloc", 16, 11), ("ritem", 2, 5),
           ("racqs0", 16, 7), ("racqs1", 16, 11), ("racqs2", 16, 13), ("racqs3", 16, 17),
           ("rbomb", 22, 17)]

CASES = {
    "zero": [0] * 13,
    "stirred": [0, 0, 0, 0, 0, 0, 0x00170000, 1234,
                0x11111111, 0x22222222, 0x33333333, 0x44444444, 0],
    "k14": [0, 0, 0, 0, 0, 0, 0x00050000, 14, 7, 8, 9, 10],
    "k_minus3": [0, 0, 0, 0, 0, 0, 0x00050000, -3, 7, 8, 9, 10],
    "k15": [0, 0, 0, 0, 0, 0, 0x00050000, 15, 7, 8, 9, 10],
}

if __name__ == "__main__":
    for name, values in CASES.items():
        block = seed_block(values)
        print(name, "block", ", ".join("0x%08X" % w for w in block))
        if name == "stirred":
            for label, a, b in RECIPES:
                print("  %-8s 0x%016X" % (label, generator(block, a, b)))
            for label, value in presentation(block).items():
                words = value if isinstance(value, list) else [value]
                print("  %-8s %s" % (label, ", ".join("0x%08X" % w for w in words)))
