#!/usr/bin/env perl
# The made-up lines of bench/answer_identity.sh, beside the lines found on the machine: every
# kind of text the engine treats in a way of its own. The same every run (no randomness).
#
# Usage: perl bench/answer_identity_lines.pl FOUND.txt DIR
#   writes DIR/lines.txt (UTF-8: the found lines, then the made-up ones), DIR/bytes.txt (lines
#   that are not well-formed UTF-8 or hold NUL, for the engine alone) and DIR/readings.tsv (a
#   reading dictionary whose words the lines hold)
use strict;
use warnings;
use utf8;

my ($found, $dir) = @ARGV;
die "usage: answer_identity_lines.pl FOUND.txt DIR\n" unless defined $dir;
open(my $in, '<:encoding(UTF-8)', $found) or die "$found: $!\n";
my @found = grep { length } map { s/\r?\n\z//r } <$in>;
close $in;

my @lines;

# Numerals with counters, dates, times and fractions, and the words around that decide them.
my @numbers = qw(一 二 三 四 五 六 七 八 九 十 十一 十四 二十 百 三百 六百 八百 千 三千 一万 十万
  百万 千四百万 一億 〇 二〇二四 何 数 幾);
my @counters = qw(本 分 日 人 時 回 個 匹 杯 階 年 月 週間 度 歳 枚 台 冊 着 足 軒 頭 羽 点 円 秒
  時間 日間 か月 ヶ月 箇所 遍 泊 杯目 番目 人目);
for my $n (@numbers) {
  push @lines, join('、', map { "$n$_" } @counters) . '。';
}
push @lines,
  '五月一日は晴れ、三時十分に出て、十分かかった。時間は十分ある。',
  '百分率で言えば三分の一、十分の一、四分の三だ。',
  '一日中雨が降り、一日中家にいた。今月二十日、毎月十日、先月一日。',
  '何人いたか、何人かは来た。何人も来なかった。',
  '二〇二四年十二月三十一日午後十一時五十九分、千九百九十九円。',
  '第一回、第二十三回、第百回、一番、二番目、三人目、四本目。',
  '三百六十五日、一週間に一回、一時間半、二時半、十二時。',
  '〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇',
  '一二三四五六七八九〇一二三四五六七八九〇一二三四五六七八九〇本',
  '１２３本、123本、３時、3時、１０分、10分。';

# Variant and compatibility ideographs, outside JIS X 0208 and inside words the dictionaries
# know or do not.
push @lines,
  '髙橋さんと﨑山さんが德川家の墓を訪ねた。',
  '𠮟られた子は吃驚して、𠮟る声に耳を塞いだ。',
  '德島、髙島屋、山﨑、柳澤、渡邊、齋藤、邉見、濵田。',
  "\x{F900}\x{F901}\x{F902}と\x{FA10}\x{FA11}\x{FA12}、\x{2F800}\x{2F801}。",
  '舊字體の文章は讀みにくいが、國語の勉強になる。',
  '𩸽を焼き、𠀋の文字を𡈽に書いた。';

# Combining marks: variation selectors, accents, voicing marks, at the start and inside words.
push @lines,
  "葛\x{E0100}飾区の葛\x{E0101}城、辻\x{E0100}堂。",
  "東\x{301}京と大\x{308}阪、\x{301}先頭の印。",
  "カ\x{3099}キ\x{3099}ク\x{3099}とハ\x{309A}ヒ\x{309A}、か\x{3099}っこう、は\x{309A}ん。",
  "禰\x{FE00}豆子、神\x{FE01}社、a\x{301}b\x{308}c、\x{3099}\x{309A}。",
  "漢\x{E0100}\x{301}字\x{E0101}を読\x{FE00}む。";

# Half-width and full-width forms.
push @lines,
  'ｶﾀｶﾅのﾃｷｽﾄとﾊﾟﾝ、ｶﾞｷﾞｸﾞ、ｱｲｳｴｵ｡｢ｶｷ｣､ｰ',
  'ＡＢＣとabc、ＴシャツとＴＶ、Ｔｏｋｙｏ駅、①②③、ⅠⅡⅢ、㈱と㍻。',
  "全角　空白と\t タブ、行末の空白   ",
  '😀絵文字👍と漢字、👨‍👩‍👧家族、🇯🇵日本。';

# Per-kanji sentences (a "/" before every character), and lines that look like them.
my @per_kanji_sources = (
  '漢字読', '東京都', '今日は大人も子供も', '一日三回', '渡り鳥が南へ渡る', '髙橋德川',
  "葛\x{E0100}飾", 'ｶﾀｶﾅ', '上書き', '開く場合', '富士山', '三百六十五日', '𠮟る'
);
for my $source (@per_kanji_sources, map { substr($found[$_ * 7 % @found], 0, 40) } 0 .. 19) {
  push @lines, join('', map { "/$_" } split(//, $source));
}
push @lines, '/', '//', '/漢/', '/漢/字/', '/a/b/c', '漢/字', '/ /漢', '/漢//';

# Long lines: past the engine's chunk of 16 KiB, with and without sentence ends, line ends and
# spaces to cut at; long runs without readings between words, with their margins.
my $prose = join('', grep { /\p{Han}/ } @found[0 .. 199]);
push @lines, substr($prose, 0, 12000);
(my $unbroken = $prose) =~ s/[。、！？!?\s]//g;
push @lines, substr($unbroken, 0, 9000);
push @lines, '漢字' x 9000;
push @lines, ('ascii text between words ' x 20) . '漢字' . ('x' x 300) . '読み' . ('0' x 600);
push @lines, join('', map { '日本語' . ('a' x (250 + $_)) . ' ' } 0 .. 12);
push @lines, '〇' x 6000;
push @lines, 'a' x 20000;
push @lines, ('カタカナ' x 2000) . '漢字';
push @lines, ('あ' x 7000) . '漢字';

# Each found line once more with every kanji followed by a variation selector, and with its
# katakana in half-width form: the analysis text of a whole sentence.
my %half = map { split /:/ } qw(ア:ｱ イ:ｲ ウ:ｳ エ:ｴ オ:ｵ カ:ｶ キ:ｷ ク:ｸ ケ:ｹ コ:ｺ サ:ｻ シ:ｼ ス:ｽ セ:ｾ
  ソ:ｿ タ:ﾀ チ:ﾁ ツ:ﾂ テ:ﾃ ト:ﾄ ナ:ﾅ ニ:ﾆ ヌ:ﾇ ネ:ﾈ ノ:ﾉ ハ:ﾊ ヒ:ﾋ フ:ﾌ ヘ:ﾍ ホ:ﾎ マ:ﾏ ミ:ﾐ ム:ﾑ メ:ﾒ
  モ:ﾓ ヤ:ﾔ ユ:ﾕ ヨ:ﾖ ラ:ﾗ リ:ﾘ ル:ﾙ レ:ﾚ ロ:ﾛ ワ:ﾜ ン:ﾝ ー:ｰ);
for my $n (0 .. 59) {
  my $line = $found[$n * 13 % @found];
  (my $marked = $line) =~ s/(\p{Han})/$1\x{E0100}/g;
  (my $halved = $line) =~ s{(\p{Katakana})}{$half{$1} // $1}ge;
  push @lines, $marked, $halved;
}

open(my $out, '>:encoding(UTF-8)', "$dir/lines.txt") or die "$dir/lines.txt: $!\n";
print $out "$_\n" for @found, @lines;
close $out;

# Bytes that are not well-formed UTF-8, and NUL: each normalised to U+FFFD by the engine.
open(my $bytes, '>:raw', "$dir/bytes.txt") or die "$dir/bytes.txt: $!\n";
print $bytes join("\n",
  "\xE6\xBC\xA2\xE5\xAD\x97\xFF\xE3\x82\x92\xE8\xAA\xAD\xE3\x82\x80",    # a stray byte
  "\xE6\xBC\xA2\xE5\xAD\xE3\x82\x92",                                  # a cut sequence
  "\xE6\xBC\xA2\xE5",                                                  # cut at the end
  "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE6\x97\xA5",      # overlong, surrogate, > U+10FFFF
  "\xE6\x97\xA5\x00\xE6\x9C\xAC\x00\x00\xE8\xAA\x9E",                  # NUL
  "\x80\x80\x80\xE4\xB8\x89\xE6\x9C\xAC\xBF",                          # stray continuations
  "/\xE6\xBC\xA2/\xFF",                                                # a per-kanji sentence, broken
  "\xEF\xBF\xBE\xEF\xBF\xBF\xE6\x9D\xB1\xE4\xBA\xAC",                  # U+FFFE, U+FFFF
  "\xE5\x8D\x81\xFE\xE5\x88\x86\xE3\x81\x8B\xE3\x81\x8B\xE3\x82\x8B",  # inside a numeral
  ""), "\n";
close $bytes;

# A reading dictionary whose words the lines hold, some overlapping, some with a split.
open(my $dict, '>:encoding(UTF-8)', "$dir/readings.tsv") or die "$dir/readings.tsv: $!\n";
print $dict join("\n",
  "日本\tにっぽん", "東京\tとうきょう\tとう+きょう", "京都\tみやこ", "一日\tいちにち",
  "富士山\tふじやま\tふ+じ+やま", "十分\tじゅっぷん", "大人\tたいじん", "髙橋\tたかはし",
  "德川\tとくせん", "葛飾区\tかつしかく", "今日\tこんにち", "行っ\tおこなっ", "三本\tみもと",
  "図書館\tとしょかん", "漢字\tかんじ\tかん+じ", "読み\tよみ", "送り仮名\tおくりがな",
  "文章\tぶんしょう", "設定\tせってい", "表示\tひょうじ", "ファイル名\tふぁいるめい", ""), "\n";
close $dict;
