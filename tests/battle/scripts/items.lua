-- Items and a trap on the first battle's floor (the tables of
-- tests/battle/scripts/items: floor 3001 with item counts {total 3,
-- category 6: 1 to 2} and one initial trap, the drop tables and the
-- battle texts of the pick-ups). The player at the room's centre; the
-- floor's initial items and trap, then a reward drop on the cell east of
-- the player (script 3, 2), which the player walks onto. With --dump floor
-- the run lists the floor objects and the bag when it starts and when it
-- hands back.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(QuietNaN, QuietNaN, -1))
print(BTL_AddInitialItem())
print(_BTL_AddInitialTrap(false, 0, 0, 0))
print(_BTL_AddRewardItem(3, 2, 4, 0, 0, false))
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
