-- The party's hunger over ten turns of the first battle's floor: the
-- tables of tests/battle/scripts/hunger (the first battle's, with a battle
-- configuration whose maximum fullness is 21 and whose hunger threshold
-- is 40), the player alone in the room (no enemy, no win event), waiting.
-- After the run the script prints the fullness, its maximum, the hunger
-- progress counter and the player's HP accumulator.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(QuietNaN, QuietNaN, -1))
BTL_Initialized()
print(_BTL_Run())
print(KIT_Hunger())
_BTL_Release()
print("after the battle")
