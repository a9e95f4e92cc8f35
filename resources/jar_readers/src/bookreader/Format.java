package bookreader;

/** What one reader module expects of its jar: the index entry and the header of the texts. */
public final class Format {
    /** "index.txt": the phone text "count", then title and "/name" lines, one pair per entry. */
    public static final Format VORN = new Format("index.txt", false, false, 1, "/cover.png");
    /** "index": strings in readUTF form, "0" first. */
    public static final Format EBOOK = new Format("index", true, true, 0, null);
    /** "index": strings in readUTF form, without the leading "0". */
    public static final Format JAVABOOK = new Format("index", true, false, 0, null);
    /** "index": strings in readUTF form, "0" first. */
    public static final Format TARNBOOK = new Format("index", true, true, 0, null);

    /** Name of the index entry. */
    public final String indexName;
    /** True for the readUTF string index, false for the phone text index. */
    public final boolean blobIndex;
    /** The string index starts with the string "0". */
    public final boolean leadingZero;
    /** Header form of every text entry: 0 byte-order mark only, 1 with the length digits. */
    public final int textMode;
    /** Cover image shown before the contents, or null. */
    public final String cover;

    private Format(String indexName, boolean blobIndex, boolean leadingZero, int textMode, String cover) {
        this.indexName = indexName;
        this.blobIndex = blobIndex;
        this.leadingZero = leadingZero;
        this.textMode = textMode;
        this.cover = cover;
    }
}
