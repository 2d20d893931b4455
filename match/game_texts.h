/*
 * Holds the interface wording as compile-time string views into literals, so no text is built at
 * start-up and a view stays valid as long as the program runs. Some texts are finished and shown
 * as they stand; others are patterns whose numbered slots get their values at the point of use.
 * Filling a slot needs a new string, since the constants can't be written to. Blanks, line breaks,
 * quotes and signs inside a literal are part of what the player sees.
 */
#pragma once
// The game's fixed interface texts. They keep their rich-text markup (bold, colour, size), which the
// text widgets render, and their "{0}" slots, which callers fill in. Read-only constants: one table
// serves every device.
#include <array>
#include <string_view>

struct zt_GameTexts {
  static constexpr std::string_view Players = "Players";
  // Mode names for display. zt_GameModeObject compares GameMode values, not these texts, so
  // rewording one doesn't change which map content stays active.
  static constexpr std::string_view TDM = "Team Death Match";
  static constexpr std::string_view FFA = "Free For All";
  static constexpr std::string_view CTF = "Capture The Flag";
  static constexpr std::string_view SND = "Search And Destroy";
  static constexpr std::string_view CP = "Cover Point";
  static constexpr std::string_view GR = "Gun Race";
  static constexpr std::string_view LSM = "Last Man Standing";
  static constexpr std::string_view ELIM = "Elimination";
  static constexpr std::string_view PickUpMedicalKit = "Pick up medical kit";
  static constexpr std::string_view PickUpAmmoKit = "Pick up Ammo";
  // The key letter is fixed text, not a slot, so it doesn't follow a changed key binding. The
  // colour tags enclose the slot alone, which leaves the rest of the line in the widget's own
  // colour.
  static constexpr std::string_view PickUpWeapon = "Press [E] for pick up <color=#70ABFF>{0}</color>";
  static constexpr std::string_view PickUpWeaponEquipped = "<color=#70ABFF>{0}</color> is already equipped.";
  static constexpr std::string_view PlayerStart = "PLAYER STAR:\n<size=14><color=black>{0}</color></size>";
  static constexpr std::string_view Killed = "Killed";
  static constexpr std::string_view HeadShot = "HeadShot!";
  // Has neither a slot nor a leading blank. A caller that puts a name in front must add the blank
  // itself; SenderMayPost accepts a plain line only if it starts with the sender's name and a
  // blank.
  static constexpr std::string_view JoinedInMatch = "Joined in the match";
  static constexpr std::string_view LeftOfMatch = "Left of match";
  static constexpr std::string_view CommittedSuicide = "Has committed suicide";
  static constexpr std::string_view DeathByFall = "Death by Fall";
  static constexpr std::string_view KilledEnemy = "Killed Enemy";
  static constexpr std::string_view HeatShotBonus = "HeadShot Bonus";
  // The trailing blank separates it from the name that follows.
  static constexpr std::string_view JoinIn = "Join in ";
  // Takes three values in this order: with "Ann", 3 and 12 the second line reads "Ann | 3/12". The
  // bar and the slash belong to the text, and the tags must close in reverse order, colour before
  // size.
  static constexpr std::string_view GRPlayerWinning = "PLAYER WINNING:\n<size=10><color=black>{0} | {1}/{2}</color></size>";
  static constexpr std::string_view NoLimit = "No Limit";
  static constexpr std::string_view Spectating = "Spectating";
  static constexpr std::string_view KillingInAction = "KILLED IN ACTION";
  static constexpr std::string_view ServerMesagge = "[Server]";
  static constexpr std::string_view OpenChatStart = "[Server]: Press 'T' or 'Y' for open chat box";
  static constexpr std::string_view NoOneWonName = "No One";
  // The slot carries no unit: 10 gives "kicked in: 10", so a caller that wants seconds shown has
  // to pass them with the value.
  static constexpr std::string_view AFKWarning = "You are AFK, you will be kicked in: {0}";
  static constexpr std::string_view FinalOneMatch = "Return to Lobby in";
  static constexpr std::string_view FinalRounds = "Next Round in";
  static constexpr std::string_view FinalWinner = "Won this round!";
  static constexpr std::string_view NoRoomsCreated = "THERE ARE NOT ROOMS CREATED YET, CREATE ONE TO PLAY.";
  static constexpr std::string_view Spectators = "<b>{0}</b> SPECTATORS";
  // The order of the slots matters: 1 and 4 read "1 OF 4", so the number present goes first and
  // the number needed second.
  static constexpr std::string_view WaitingPlayers = "WAITING FOR PLAYERS <b>{0} OF {1}</b>";
  static constexpr std::string_view RespawnIn = "RESPAWN IN: {0}";
  static constexpr std::string_view LoadingLocalContent = "LOADING LOCAL GAME CONTENT...";
  static constexpr std::string_view ConnectingToGameServer = "CONNECTING TO QUOR SERVER...";
  static constexpr std::string_view DisconnectCause = "<size=25><b>OPPS!</b></size>\nCOULD NOT CONNECT TO THE SERVER.\nCAUSE: {0}";
  static constexpr std::string_view CaptureTheFlag = "Has capture Flag";
  // The slot sits inside the sentence, so the value is the bare name, without an article or the
  // word "flag".
  static constexpr std::string_view ObtainedFlag = "Obtained at the {0} flag";
  static constexpr std::string_view CoverPointTime = "TAKING POINT IN: <b>{0}</b>";
  static constexpr std::string_view FireTypeAuto = "AUTO";
  static constexpr std::string_view FireTypeSemi = "SEMI";
  static constexpr std::string_view FireTypeSingle = "SINGLE";
  // Positions 0 to 2 are the choices, so reordering them changes what a stored or passed index
  // shows.
  static constexpr std::array<std::string_view, 3> AntiStropicOptions{"Disable", "Enable", "Force Enable"};
  // The bold tags close before the slot, so in this and the next three counters only the label is
  // bold.
  static constexpr std::string_view RoomsCreated = "<b>ROOMS CREATED:</b> {0}";
  static constexpr std::string_view PlayersOnline = "<b>PLAYERS ONLINE:</b> {0}";
  static constexpr std::string_view PlayersPlaying = "<b>PLAYERS PLAYING:</b> {0}";
  static constexpr std::string_view PlayersInLobby = "<b>PLAYERS IN LOBBY:</b> {0}";
  static constexpr std::string_view KickConfirmation = "{0} HAS BEEN KICKED!";
  static constexpr std::string_view KickFailed = "{0} HAS NOT BEEN KICKED!";
  static constexpr std::string_view VoteBy = "VOTE BY: {0}";
  static constexpr std::string_view KickQuestion = "KICK '{0}'?";
  static constexpr std::string_view YouVote = "YOU VOTE {0}";
  static constexpr std::string_view Kills = "Kills";
  static constexpr std::string_view Deaths = "Deaths";
  static constexpr std::string_view Score = "Score";
  static constexpr std::string_view TimePlayed = "Time Played";
  // The plus sign is fixed: 50 reads "+50", while a negative value would read "+-50".
  static constexpr std::string_view WinMatch = "Win Match: +{0}";
  static constexpr std::string_view TotalScore = "Total Score";
  // The pool that bot and guest names are drawn from; positions matter to whoever draws by index.
  static constexpr std::array<std::string_view, 87> RandomNames{
      "John", "William", "Michael", "Jason", "Aaron", "Angie", "Benjamin", "Cody", "Dany", "Gao", "Jacob",
      "Jeese", "Katherin", "Lee", "Massimo", "Oliver", "Pride", "Sarah", "Thomas", "Tuan", "Johnson", "Dorin",
      "Patick", "Derek", "Felix", "Harry", "Ian", "Jani", "Petroske", "Kyler", "Marco", "Rosa", "Santos",
      "Astrid", "Elvis", "Mueller", "Ryan", "Komatsu", "Vladimir", "Yank", "Albert", "Maxwell", "Daria",
      "Ethan", "Jake", "Holm", "Tobiass", "Karen", "David", "Moly", "Charlie", "Bruno", "Dayanara", "Blanca",
      "Juan", "Jose", "Sthepen", "Tim", "Xuan", "Alex", "Jenskin", "Boris", "Morrison", "Blaga", "Umer",
      "Eva", "Grace", "Park", "Jesper", "Kim", "Karl", "Knut", "Rusell", "Elmer", "Ricardo", "Bertha",
      "Ferris", "Mateo", "Ronaldo", "Amy", "Ariana", "Marlene", "Alfred", "Andy", "Calvin", "Ron", "Bill"};
};
