-- A darkness whose caster falls, on the first battle's floor (the tables
-- of tests/battle/scripts/darkness_fall: the first battle's floor, the
-- player's plain strike, an enemy of record 500 with 1 HP that carries the
-- darkness (passive kind 131) and knows the darkness skill 0x22001900).
-- The enemy stands east of the player. The player waits: the enemy darkens
-- the floor; the player then strikes it down and the darkness goes with it.
-- The label "kill", which the defeat's "kill" event calls, prints what the
-- battle stored for it: the fallen unit's kind (500) and the kill result (0:
-- the enemy's side flags lack bit 0x04 of their second byte).
function kill()
  print("kill", GetVar("BtlParam"), GetVar("BtlResult"))
end
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_AddAnyUnit(500, 3, 2, 6, 1, 0, 0, 0) ~= 0)
print(_BTL_SetPlayer(2, 2, 2))
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
